// The image upload through the console window's own image slot against the test controller over
// TCP, for a 64 x 32 and a 2048 x 2048 picture: the dialog is accepted with the picture's file, and
// the clock runs from there through loading, conversion, splitting, queueing and sending to the end
// of the run. Each size runs in a child process of its own, so that the peak memory above the idle
// process (the shown window, before its first upload) belongs to that size alone.
//   bench_upload                        both sizes and their ratios
//   bench_upload --child FILE CHUNKS N  one picture file sent N times; prints its figures

#include "benchpicture.h"
#include "cconnectiongui.h"
#include "cimagedialog.h"
#include "ciomanager.h"
#include "controlleremulator.h"
#include "cvoranapplication.h"
#include "cvrtestwindow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace {

// resident memory now, in KiB
long residentKiB()
{
    long pages = 0;
    long resident = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(statm);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int child(const QString &file, int runs)
{
    QThread thread;
    auto *emulator = new ControllerEmulator;
    emulator->moveToThread(&thread);
    thread.start();
    bool listening = false;
    QMetaObject::invokeMethod(
        emulator,
        [&] {
            emulator->setRecording(false);
            emulator->setDefaultAction(ControllerEmulator::Action::answer());
            listening = emulator->listenTcp();
        },
        Qt::BlockingQueuedConnection);
    if (!listening)
        return 1;

    CVrTestWindow window;
    auto *panel = window.findChild<CConnectionGui *>();
    auto *manager = window.findChild<CIOManager *>();
    if (!panel || !manager)
        return 1;
    // a loopback line before anything is sent
    panel->setType(CIOConnection::TcpConnection);
    panel->setTcpHost(emulator->tcpAddress().toString());
    panel->setTcpPort(emulator->tcpPort());
    panel->setTarget(1);
    window.show();
    QCoreApplication::processEvents();
    const long idle = residentKiB();

    qint64 nanoseconds = 0;
    qint64 sendingNanoseconds = 0;
    int chunks = 0;
    bool ok = true;
    for (int run = 0; run < runs && ok; ++run) {
        QElapsedTimer clock;
        int error = -1;
        QEventLoop loop;
        const QMetaObject::Connection finished = QObject::connect(manager, &CIORequest::finished, &loop, [&](int code) {
            error = code;
            loop.quit();
        });
        // accept the dialog with the file as a user would, and start the clock there
        // the steady pace of the queue: from the first request's end to the last one's
        qint64 firstDone = -1;
        qint64 lastDone = -1;
        const QMetaObject::Connection progress =
            QObject::connect(manager, &CIORequest::progressChanged, &loop, [&](int value) {
                if (!clock.isValid() || value < 1)
                    return;
                lastDone = clock.nsecsElapsed();
                if (firstDone < 0)
                    firstDone = lastDone;
            });
        QTimer::singleShot(0, &window, [&] {
            auto *dialog = window.findChild<CImageDialog *>();
            if (!dialog)
                return;
            dialog->setImagePath(file);
            // the whole picture, neither cropped nor scaled
            dialog->setHasImageRect(false);
            dialog->setHasPanelSize(false);
            dialog->accept();
            // the dialog has stored its fields; what follows is the upload
            clock.start();
        });
        QMetaObject::invokeMethod(&window, "panelGraph");
        // a picture that did not load or convert sends nothing, and the manager stays idle
        if (error < 0 && manager->isRunning()) {
            QTimer::singleShot(600000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        QObject::disconnect(finished);
        QObject::disconnect(progress);
        nanoseconds += clock.isValid() ? clock.nsecsElapsed() : 0;
        // one request a chunk and the closing one, each counting 1 in the run's progress
        chunks = manager->progressMax() - 1;
        if (firstDone >= 0)
            sendingNanoseconds += lastDone - firstDone;
        ok = error == CIORequest::NoError;
    }
    const long peak = peakKiB();
    QMetaObject::invokeMethod(
        emulator, [emulator] { delete emulator; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    if (!ok)
        return 1;
    // nanoseconds per chunk on the whole path and at the queue's steady pace, chunks per upload,
    // peak KiB above the shown window
    std::printf("%lld %lld %d %ld\n", static_cast<long long>(nanoseconds / runs / qMax(chunks, 1)),
                static_cast<long long>(sendingNanoseconds / runs / qMax(chunks, 1)), chunks, peak - idle);
    return 0;
}

struct Figures
{
    double microsecondsPerChunk = 0;
    double sendingMicrosecondsPerChunk = 0;
    int chunks = 0;
    double peakMiB = 0;
};

QTemporaryDir *folder = nullptr;

// Writes the picture's file, then uploads it in a child process.
bool measure(int width, int height, int runs, Figures *figures)
{
    const QString file = folder->filePath(QStringLiteral("picture-%1x%2.png").arg(width).arg(height));
    if (!benchPicture(width, height).save(file, "PNG"))
        return false;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder->path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder->path());
    process.setProcessEnvironment(environment);
    // the window traces the progress of every chunk; that stays part of the cost, unread
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), file, QString::number(runs)});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return false;
    const QList<QByteArray> fields = process.readAllStandardOutput().simplified().split(' ');
    if (fields.size() != 4)
        return false;
    figures->microsecondsPerChunk = fields.at(0).toDouble() / 1000;
    figures->sendingMicrosecondsPerChunk = fields.at(1).toDouble() / 1000;
    figures->chunks = fields.at(2).toInt();
    figures->peakMiB = fields.at(3).toDouble() / 1024;
    return true;
}

// What the upload itself must hold at its peak: the conversion's working buffer of 24 bytes a
// pixel, the 32-bit and the indexed picture, the pixel stream and the request payloads.
double floorMiB(int width, int height, int chunks)
{
    const double pixels = double(width) * height;
    return (pixels * (24 + 4 + 1 + 1 + 1) + 8.0 * chunks) / (1024 * 1024);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && QByteArray(argv[1]) == "--child") {
        CVoranApplication app(argc, argv, QStringLiteral("VrTest"));
        return child(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir store;
    if (!store.isValid())
        return 1;
    folder = &store;
    Figures small;
    Figures large;
    if (!measure(64, 32, 200, &small) || !measure(2048, 2048, 1, &large)) {
        std::fprintf(stderr, "an upload failed\n");
        return 1;
    }
    const double floor = floorMiB(2048, 2048, large.chunks);
    std::printf("picture        chunks   us/chunk whole path   us/chunk sending   peak MiB above idle\n");
    for (const auto &row : {std::make_pair("64 x 32", small), std::make_pair("2048 x 2048", large)})
        std::printf("%-12s %8d %20.1f %18.1f %21.1f\n", row.first, row.second.chunks, row.second.microsecondsPerChunk,
                    row.second.sendingMicrosecondsPerChunk, row.second.peakMiB);
    std::printf("time per chunk, large / small: whole path %.2f, sending %.2f\n",
                large.microsecondsPerChunk / small.microsecondsPerChunk,
                large.sendingMicrosecondsPerChunk / small.sendingMicrosecondsPerChunk);
    std::printf("peak of the large one / its floor of %.1f MiB: %.2f\n", floor, large.peakMiB / floor);
    return 0;
}
