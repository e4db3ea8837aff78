// From process start to the first painted main window, offscreen: the console window built the way
// the program's entry builds it (startup_window) beside a minimal widget program showing one empty
// window (startup_empty). Both print "shown" once their window has painted.

#include "ratioreporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString folder;
QTemporaryDir *settings = nullptr;

void startChild(benchmark::State &state, const char *program)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // the window reads and writes its settings; keep them away from the user's
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings->path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), settings->path());
    for (auto _ : state) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QDir(folder).filePath(QString::fromLatin1(program)), QStringList());
        QByteArray out;
        while (!out.contains("shown\n") && child.waitForReadyRead(10000))
            out += child.readAllStandardOutput();
        state.PauseTiming();
        const bool shown = out.contains("shown\n");
        child.waitForFinished(10000);
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the child never showed its window");
            break;
        }
    }
}

void startConsoleWindow(benchmark::State &state)
{
    startChild(state, "startup_window");
}

void startEmptyWindow(benchmark::State &state)
{
    startChild(state, "startup_empty");
}

BENCHMARK(startConsoleWindow)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(startEmptyWindow)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    folder = QCoreApplication::applicationDirPath();
    QTemporaryDir store;
    if (!store.isValid())
        return 1;
    settings = &store;
    RatioReporter reporter("start-up (ms)", {"console", "empty"},
                           {{"to shown", {"startConsoleWindow", "startEmptyWindow"}}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    settings = nullptr;
    benchmark::Shutdown();
    return 0;
}
