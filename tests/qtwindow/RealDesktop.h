#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

// The real desktop that the real-window tests meet: a window manager
// (openbox) on the Xvfb display, so that windows get real frames and title
// bars, and the X tools that act as the user (xdotool) and read the
// clipboard (xclip).
namespace RealDesktop {

// Starts the window manager once for the test program; false when it cannot.
bool StartWindowManager();

// Runs a tool to its end while the program's events go on being handled (a
// tool such as xclip waits for this program's answer); gives its output, and
// ok false when it did not end well within timeoutMs.
QString Run(const QString& program, const QStringList& args, bool* ok = nullptr,
            int timeoutMs = 10000);

// xdotool: a click at a point of the screen, keys (in xdotool's names).
void Click(QPoint global);
void Key(const QString& keys);
// The widget's pixels as the X server shows them, frame excluded.
QImage Shot(const QWidget* widget);
// The window's pixels with the frame and title bar that the manager gave it.
QImage FramedShot(const QWidget* window);
// Keeps a picture as a build artefact in artifacts/ of the build tree.
bool Keep(const QImage& image, const QString& name);

}  // namespace RealDesktop
