// Start-up of the window: the time from process start until the main window
// is shown, and the resident memory then, of Zerant's start-up over the Qt
// host against a bare Qt dialog with the same controls, measured in the same
// run. Each variant runs as a fresh child process of this program on the
// offscreen platform with an empty configuration directory; no action is
// pressed, so nothing is sent.

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/CZerantApp.h"
#include "qt/QtHost.h"
#include "system/posix/FileSettingsStore.h"

extern char** environ;

namespace {

long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Once the first window has been shown and the loop runs again: report the
// moment and the memory, then end the run with end(window).
class ShownProbe : public QObject {
public:
    explicit ShownProbe(std::function<void(QWidget*)> end) : m_end(std::move(end)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!m_done && event->type() == QEvent::Show && widget && widget->isWindow()) {
            m_done = true;
            QTimer::singleShot(0, [this, widget] {
                std::printf("%lld %ld\n", NowNs(), ResidentKiB());
                std::fflush(stdout);
                m_end(widget);
            });
        }
        return false;
    }

private:
    std::function<void(QWidget*)> m_end;
    bool m_done = false;
};

int RunZerant(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QtHost host;
    ShownProbe probe([&host](QWidget*) { host.EndModal(host.ActiveWindow(), 2); });
    qapp.installEventFilter(&probe);
    FileSettingsStore store = FileSettingsStore::ForCurrentUser();
    const std::string exe = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Zerant";
    CZerantApp app(host, store, exe);
    app.InitInstance();
    return 0;
}

// The same window written directly against Qt: controls at the pixel places
// that the main window's dialog units give in its font, and its menu.
int RunBare(int argc, char** argv) {
    QApplication qapp(argc, argv);
    ShownProbe probe([](QWidget* w) { static_cast<QDialog*>(w)->done(2); });
    qapp.installEventFilter(&probe);

    QDialog dialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                Qt::WindowMinimizeButtonHint);
    dialog.setWindowTitle("Zerant");
    QFont font("Sans Serif");
    font.setPointSize(8);
    dialog.setFont(font);
    const QFontMetrics metrics(font);
    const int bx =
        (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 +
         1) /
        2;
    const int by = metrics.height();
    auto place = [&](QWidget* w, int x, int y, int cx, int cy) {
        w->setGeometry((x * bx + 2) / 4, (y * by + 4) / 8, (cx * bx + 2) / 4, (cy * by + 4) / 8);
    };
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* bar = new QMenuBar(&dialog);
    bar->setNativeMenuBar(false);
    QMenu* help = bar->addMenu("&Help");
    help->addAction("&Contents");
    help->addSeparator();
    help->addAction("&About");
    layout->setMenuBar(bar);
    auto* content = new QWidget(&dialog);
    content->setFixedSize((316 * bx + 2) / 4, (159 * by + 4) / 8);
    layout->addWidget(content);
    place(new QLabel("Device MAC ID:", content), 18, 26, 52, 8);
    place(new QLineEdit(content), 90, 26, 110, 14);
    place(new QLabel("IP Address:", content), 33, 54, 37, 8);
    auto* ip = new QLineEdit(content);
    place(ip, 90, 54, 110, 14);
    place(new QLabel("SSID:", content), 50, 84, 20, 8);
    auto* ssid = new QLineEdit(content);
    place(ssid, 89, 84, 110, 14);
    place(new QGroupBox("Function", content), 224, 13, 75, 58);
    auto* get = new QRadioButton("Get IP addr", content);
    place(get, 233, 26, 52, 10);
    place(new QRadioButton("Set Parameters", content), 233, 54, 61, 10);
    auto* action = new QPushButton("Get IP Address", content);
    action->setDefault(true);
    place(action, 57, 114, 57, 14);
    place(new QPushButton("E&xit", content), 201, 113, 57, 14);
    ip->setEnabled(false);
    ssid->setEnabled(false);
    get->setChecked(true);
    dialog.exec();
    return 0;
}

struct Sample {
    double ms;
    long kib;
};

// Runs this program as a child in the given mode and reads its report.
bool RunChild(const char* self, const char* mode, Sample& out) {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string arg0 = self, arg1 = "--child", arg2 = mode;
    char* args[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    pid_t pid = -1;
    const long long start = NowNs();
    const int rc = posix_spawn(&pid, self, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long long shown = 0;
    long kib = 0;
    if (std::sscanf(text.c_str(), "%lld %ld", &shown, &kib) != 2 || !WIFEXITED(status))
        return false;
    out = Sample{static_cast<double>(shown - start) / 1e6, kib};
    return true;
}

template <typename T>
T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        int childArgc = 1;
        return std::strcmp(argv[2], "zerant") == 0 ? RunZerant(childArgc, argv)
                                                   : RunBare(childArgc, argv);
    }
    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 21;

    // An empty configuration directory of our own: no user settings are
    // read or created.
    char dirTemplate[] = "/tmp/zerant-bench-XXXXXX";
    if (!mkdtemp(dirTemplate))
        return 1;
    setenv("XDG_CONFIG_HOME", dirTemplate, 1);
    setenv("XDG_RUNTIME_DIR", dirTemplate, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    std::vector<double> zerantMs, bareMs;
    std::vector<long> zerantKib, bareKib;
    // The first pair warms the page cache and is not counted.
    for (int i = 0; i <= rounds; ++i) {
        Sample z{}, b{};
        if (!RunChild(argv[0], "zerant", z) || !RunChild(argv[0], "bare", b)) {
            std::fprintf(stderr, "a child did not report\n");
            return 1;
        }
        if (i == 0)
            continue;
        zerantMs.push_back(z.ms);
        bareMs.push_back(b.ms);
        zerantKib.push_back(z.kib);
        bareKib.push_back(b.kib);
    }
    std::filesystem::remove_all(dirTemplate);

    const double zt = Median(zerantMs), bt = Median(bareMs);
    const long zm = Median(zerantKib), bm = Median(bareKib);
    std::printf(
        "start-up to window shown (median of %d): Zerant %.1f ms, bare dialog %.1f ms, "
        "ratio %.3f (goal <= 1.10)\n",
        rounds, zt, bt, zt / bt);
    std::printf(
        "resident memory when shown (median of %d): Zerant %ld KiB, bare dialog %ld KiB, "
        "ratio %.3f (goal <= 1.10)\n",
        rounds, zm, bm, static_cast<double>(zm) / static_cast<double>(bm));
    return 0;
}
