// The yardstick of bench_startup: a bare Qt window with one label. Started by bench_startup with
// the CLOCK_MONOTONIC reading taken just before it was spawned as its last argument, it prints
// "first-paint MS RSS_KB PEAK_KB" at its window's first paint event, as the configurator's side
// does, and quits.

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::int64_t monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

class Window : public QLabel {
public:
    explicit Window(std::int64_t spawned) : QLabel(QStringLiteral("Maro")), spawned_(spawned) {}

protected:
    void paintEvent(QPaintEvent *event) override {
        if (!reported_) {
            const std::int64_t painted = monotonicNow();
            reported_ = true;
            long rss = -1;
            long peak = -1;
            std::ifstream status("/proc/self/status");
            std::string line;
            while (std::getline(status, line)) {
                std::istringstream words(line);
                std::string label;
                words >> label;
                if (label == "VmRSS:") {
                    words >> rss;
                } else if (label == "VmHWM:") {
                    words >> peak;
                }
            }
            std::printf("first-paint %.3f %ld %ld\n", static_cast<double>(painted - spawned_) / 1e6,
                        rss, peak);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
        QLabel::paintEvent(event);
    }

private:
    std::int64_t spawned_;
    bool reported_ = false;
};

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_bare_window SPAWN_TIME_NS (started by bench_startup)\n");
        return 2;
    }
    const std::int64_t spawned = std::stoll(argv[1]);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    Window window(spawned);
    window.show();
    return QApplication::exec();
}
