#include <QApplication>

#include "app/CZerantApp.h"
#include "qt/CommandLine.h"
#include "qt/QtHost.h"
#include "system/posix/FileSettingsStore.h"

int main(int argc, char** argv) {
    // --help and --version answer before any window system is touched, so
    // they work without a display.
    if (const std::optional<int> exitCode = HandleCommandLine(argc, argv))
        return *exitCode;
    QApplication qapp(argc, argv);
    QtHost host;
    FileSettingsStore store = FileSettingsStore::ForCurrentUser();
    // The title and the settings path come from the executable's own file,
    // not from the name it was started by: the lowercase zerant link starts
    // the same "Zerant" as the file itself.
    std::string executable = QCoreApplication::applicationFilePath().toStdString();
    if (executable.empty())
        executable = argv[0];
    CZerantApp app(host, store, executable);
    app.InitInstance();
    return 0;
}
