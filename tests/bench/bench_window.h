#pragma once

#include <QApplication>
#include <QByteArray>
#include <cstdio>
#include <exception>

namespace bench {

/// Runs benchmark in an offscreen Qt application whose messages go nowhere: the runner logs
/// every command, and Qt its start-up notes, but a benchmark wants its own lines only. An
/// error ends it with status 1, named after program.
template <typename Benchmark>
int runOffscreen(int argc, char **argv, const char *program, Benchmark benchmark) {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        return benchmark();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 1;
    }
}

} // namespace bench
