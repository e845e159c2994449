// Start-up of the window on a real X server: the time from the start of the
// process until its window is mapped, and the resident memory one second
// after that, of Zerant's start-up over the Qt host against a bare Qt dialog
// with the same controls and the same 100 ms timer, in interleaved runs on
// the same display; first without a window manager, then under openbox.
// Each variant runs as a fresh child process of this program with an empty
// configuration directory; no action is pressed, so nothing is sent.
//
// Run on a display of its own: xvfb-run -a bench_startup [ROUNDS]

#include <signal.h>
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
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/CZerantApp.h"
#include "qt/QtHost.h"
#include "system/posix/FileSettingsStore.h"

extern char** environ;

namespace {

constexpr int kDefaultRounds = 40;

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

// Once the first top-level window is mapped and exposed: reports the moment
// at once and the resident memory a second later, then ends the run with
// end().
class MappedProbe : public QObject {
public:
    explicit MappedProbe(std::function<void()> end) : m_end(std::move(end)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!m_done && event->type() == QEvent::Expose && window && window->isTopLevel() &&
            window->isExposed()) {
            m_done = true;
            std::printf("%lld\n", NowNs());
            std::fflush(stdout);
            QTimer::singleShot(1000, [this] {
                std::printf("%ld\n", ResidentKiB());
                std::fflush(stdout);
                m_end();
            });
        }
        return false;
    }

private:
    std::function<void()> m_end;
    bool m_done = false;
};

int RunZerant(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QtHost host;
    MappedProbe probe([&host] { host.EndModal(host.ActiveWindow(), 2); });
    qapp.installEventFilter(&probe);
    FileSettingsStore store = FileSettingsStore::ForCurrentUser();
    const std::string exe = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Zerant";
    CZerantApp app(host, store, exe);
    app.InitInstance();
    return 0;
}

// Shows a plain window until the window manager has framed it: exit 0 once
// it has, 1 when no frame came within twenty seconds. A manager that was
// still starting when the window was mapped may never frame it, so the
// window is mapped afresh every half second.
int RunFrameProbe(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QWidget probe;
    probe.resize(100, 50);
    probe.show();
    int polls = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (probe.windowHandle() && probe.windowHandle()->frameMargins().top() > 0) {
            qapp.exit(0);
        } else if (++polls % 25 == 0) {
            probe.hide();
            probe.show();
        }
    });
    poll.start(20);
    QTimer::singleShot(20000, [&] { qapp.exit(1); });
    return qapp.exec();
}

// The same window written directly against Qt: controls at the pixel places
// that the main window's dialog units give in its font, its menu and its
// 100 ms timer; no icon.
int RunBare(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QDialog* shown = nullptr;
    MappedProbe probe([&shown] { shown->done(2); });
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
    // The main window's 100 ms timer.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &dialog, [] {});
    tick.start(100);
    shown = &dialog;
    dialog.exec();
    return 0;
}

struct Sample {
    double ms;
    long kib;
};

pid_t Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& arg : copy)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Runs this program as a child in the given mode and reads its report.
bool RunChild(const char* self, const char* mode, Sample& out) {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const long long start = NowNs();
    const pid_t pid = Spawn({self, "--child", mode}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (pid < 0) {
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
    long long mapped = 0;
    long kib = 0;
    if (std::sscanf(text.c_str(), "%lld %ld", &mapped, &kib) != 2 || !WIFEXITED(status))
        return false;
    out = Sample{static_cast<double>(mapped - start) / 1e6, kib};
    return true;
}

// The value at fraction q of the sorted values (0.5: the median).
template <typename T>
double Quantile(std::vector<T> v, double q) {
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const std::size_t low = static_cast<std::size_t>(at);
    const std::size_t high = std::min(low + 1, v.size() - 1);
    return static_cast<double>(v[low]) +
           (static_cast<double>(v[high]) - static_cast<double>(v[low])) *
               (at - static_cast<double>(low));
}

// "median (quartiles low-high)" of the values.
std::string Spread(const std::vector<double>& v, const char* format) {
    char text[128];
    const std::string f = std::string(format) + " (quartiles " + format + "-" + format + ")";
    std::snprintf(text, sizeof text, f.c_str(), Quantile(v, 0.5), Quantile(v, 0.25),
                  Quantile(v, 0.75));
    return text;
}

// Interleaved rounds of both variants on the display as it is; prints the
// figures. False when a child did not report.
bool MeasureRounds(const char* self, int rounds, const char* setting, double timeGoal,
                   double memoryGoal) {
    std::vector<double> zerantMs, bareMs, timeRatios, zerantKib, bareKib, memoryRatios;
    // The first pair warms the page cache and is not counted.
    for (int i = 0; i <= rounds; ++i) {
        // Each goes first in every other round, so that neither gains from
        // its place.
        Sample z{}, b{};
        const bool zerantFirst = i % 2 == 0;
        if ((zerantFirst && !RunChild(self, "zerant", z)) || !RunChild(self, "bare", b) ||
            (!zerantFirst && !RunChild(self, "zerant", z))) {
            std::fprintf(stderr, "bench_startup: a child did not report\n");
            return false;
        }
        if (i == 0)
            continue;
        zerantMs.push_back(z.ms);
        bareMs.push_back(b.ms);
        timeRatios.push_back(z.ms / b.ms);
        zerantKib.push_back(static_cast<double>(z.kib));
        bareKib.push_back(static_cast<double>(b.kib));
        memoryRatios.push_back(static_cast<double>(z.kib) / static_cast<double>(b.kib));
    }
    std::printf("%s, %d interleaved rounds:\n", setting, rounds);
    std::printf("  start to window mapped: Zerant %s ms, bare dialog %s ms\n",
                Spread(zerantMs, "%.2f").c_str(), Spread(bareMs, "%.2f").c_str());
    std::printf("  ratio of the medians %.3f (goal <= %.2f); ratio per round %s\n",
                Quantile(zerantMs, 0.5) / Quantile(bareMs, 0.5), timeGoal,
                Spread(timeRatios, "%.3f").c_str());
    if (memoryGoal > 0) {
        std::printf("  resident memory 1 s after mapped: Zerant %s KiB, bare dialog %s KiB\n",
                    Spread(zerantKib, "%.0f").c_str(), Spread(bareKib, "%.0f").c_str());
        std::printf("  ratio of the medians %.3f (goal <= %.2f); ratio per round %s\n",
                    Quantile(zerantKib, 0.5) / Quantile(bareKib, 0.5), memoryGoal,
                    Spread(memoryRatios, "%.3f").c_str());
    }
    std::fflush(stdout);
    return true;
}

// Starts openbox on the display and waits until it frames windows; its
// process, or -1.
pid_t StartWindowManager(const char* self) {
    const pid_t manager = Spawn({"openbox", "--sm-disable"}, nullptr);
    if (manager < 0)
        return -1;
    const pid_t probe = Spawn({self, "--child", "frame-probe"}, nullptr);
    int status = 0;
    if (probe < 0 || waitpid(probe, &status, 0) != probe || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        kill(manager, SIGTERM);
        waitpid(manager, nullptr, 0);
        return -1;
    }
    return manager;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        int childArgc = 1;
        if (std::strcmp(argv[2], "frame-probe") == 0)
            return RunFrameProbe(childArgc, argv);
        return std::strcmp(argv[2], "zerant") == 0 ? RunZerant(childArgc, argv)
                                                   : RunBare(childArgc, argv);
    }
    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_startup: no X display; run it with xvfb-run -a\n");
        return 2;
    }

    // An empty configuration directory of our own: no user settings are
    // read or created.
    char dirTemplate[] = "/tmp/zerant-bench-XXXXXX";
    if (!mkdtemp(dirTemplate))
        return 1;
    setenv("XDG_CONFIG_HOME", dirTemplate, 1);
    setenv("XDG_RUNTIME_DIR", dirTemplate, 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    bool ok = MeasureRounds(argv[0], rounds, "without a window manager", 1.08, 1.03);
    if (ok) {
        const pid_t manager = StartWindowManager(argv[0]);
        if (manager < 0) {
            std::fprintf(stderr, "bench_startup: openbox did not start framing windows\n");
            ok = false;
        } else {
            ok = MeasureRounds(argv[0], rounds, "under openbox", 1.03, 0);
            kill(manager, SIGTERM);
            waitpid(manager, nullptr, 0);
        }
    }
    std::filesystem::remove_all(dirTemplate);
    return ok ? 0 : 1;
}
