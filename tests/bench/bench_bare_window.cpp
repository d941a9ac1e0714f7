// The yardstick of bench_startup and bench_idle: a bare Qt window with one label. Started by
// bench_startup with the CLOCK_MONOTONIC reading taken just before it was spawned as its last
// argument, it prints "first-paint MS RSS_KB PEAK_KB" at its window's first paint event, as the
// configurator's side does, and quits. Started by bench_idle as `bench_bare_window --idle
// SECONDS`, it sits idle and reports what that cost (bench::measureIdle).

#include "bench_support.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

class Window : public QLabel {
public:
    explicit Window(std::int64_t spawned) : QLabel(QStringLiteral("Maro")), spawned_(spawned) {}

protected:
    void paintEvent(QPaintEvent *event) override {
        if (!reported_) {
            const std::int64_t painted = bench::monotonicNanoseconds();
            reported_ = true;
            const auto [rss, peak] = bench::residentKilobytes();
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
    int qtArgc = 1;
    if (argc == 3 && std::string_view(argv[1]) == "--idle") {
        QApplication application(qtArgc, argv);
        QLabel window(QStringLiteral("Maro"));
        window.show();
        bench::measureIdle(std::stoi(argv[2]));
        return QApplication::exec();
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_bare_window SPAWN_TIME_NS (started by bench_startup)\n"
                             "       bench_bare_window --idle SECONDS (started by bench_idle)\n");
        return 2;
    }
    const std::int64_t spawned = std::stoll(argv[1]);
    QApplication application(qtArgc, argv);
    Window window(spawned);
    window.show();
    return QApplication::exec();
}
