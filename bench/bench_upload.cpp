// The image upload through the console window's own image slot against the test controller over
// TCP: a 64 x 32 and a 2048 x 2048 picture sent whole, a 64 x 32 picture scaled to 2048 x 2048, and
// an 8192 x 8192 crop of a one-pixel picture (the dialog lets the crop reach past the picture). The
// dialog is accepted with the picture's file, and the clock runs from there through loading,
// conversion, splitting, queueing and sending to the end of the run. Each row runs in a child process
// of its own, so that the peak memory above the idle process (the shown window, before its first
// upload) belongs to that row alone.
//   bench_upload                                     every row and the ratios
//   bench_upload --child FILE RUNS CROP SCALE        one picture file sent RUNS times, cropped to CROP
//                                                    and scaled to SCALE (WxH, or - for none); prints
//                                                    its figures

#include "benchpicture.h"
#include "cconnectiongui.h"
#include "cimagedialog.h"
#include "ciomanager.h"
#include "controlleremulator.h"
#include "cvoranapplication.h"
#include "cvrtestwindow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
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

// "WxH" as a size; anything else is no size, which turns the dialog's group off
QSize sizeArgument(const QByteArray &text)
{
    const QList<QByteArray> parts = text.split('x');
    return parts.size() == 2 ? QSize(parts.at(0).toInt(), parts.at(1).toInt()) : QSize();
}

int child(const QString &file, int runs, const QSize &crop, const QSize &scale)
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
            dialog->setHasImageRect(crop.isValid());
            if (crop.isValid())
                dialog->setImageRect(QRect(QPoint(0, 0), crop));
            dialog->setHasPanelSize(scale.isValid());
            if (scale.isValid())
                dialog->setPanelSize(scale);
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

struct Row
{
    const char *name;
    QSize picture;
    QSize crop;
    QSize scale;
    int runs;
    // the size of the picture that is converted and sent
    QSize sent() const { return scale.isValid() ? scale : crop.isValid() ? crop : picture; }
};

QTemporaryDir *folder = nullptr;

QByteArray sizeText(const QSize &size)
{
    return size.isValid() ? QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height())
                          : QByteArray("-");
}

// Writes the picture's file, then uploads it in a child process.
bool measure(const Row &row, Figures *figures)
{
    const QString file =
        folder->filePath(QStringLiteral("picture-%1x%2.png").arg(row.picture.width()).arg(row.picture.height()));
    if (!QFile::exists(file) && !benchPicture(row.picture.width(), row.picture.height()).save(file, "PNG"))
        return false;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder->path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder->path());
    process.setProcessEnvironment(environment);
    // the window traces the progress of every chunk; that stays part of the cost, unread
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), file, QString::number(row.runs), QString::fromLatin1(sizeText(row.crop)),
                   QString::fromLatin1(sizeText(row.scale))});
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

// What an upload must hold at its peak: the 32-bit picture beside the indexed one it is converted into; the
// pixel stream comes after the 32-bit picture is gone.
double floorMiB(const QSize &size)
{
    return double(size.width()) * size.height() * (4 + 1) / (1024 * 1024);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 6 && QByteArray(argv[1]) == "--child") {
        CVoranApplication app(argc, argv, QStringLiteral("VrTest"));
        return child(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), sizeArgument(argv[4]),
                     sizeArgument(argv[5]));
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir store;
    if (!store.isValid())
        return 1;
    folder = &store;
    const QSize none;
    const Row rows[] = {
        {"64 x 32", QSize(64, 32), none, none, 200},
        {"2048 x 2048", QSize(2048, 2048), none, none, 1},
        {"64 x 32 scaled to 2048 x 2048", QSize(64, 32), none, QSize(2048, 2048), 1},
        {"1 x 1 cropped to 8192 x 8192", QSize(1, 1), QSize(8192, 8192), none, 1},
    };
    Figures figures[4];
    for (int i = 0; i < 4; ++i) {
        if (!measure(rows[i], &figures[i])) {
            std::fprintf(stderr, "the upload of %s failed\n", rows[i].name);
            return 1;
        }
    }
    std::printf("picture                          chunks   us/chunk whole path   us/chunk sending   peak MiB above idle"
                "   peak / floor\n");
    for (int i = 0; i < 4; ++i)
        std::printf("%-30s %8d %20.1f %18.1f %21.1f %14.2f\n", rows[i].name, figures[i].chunks,
                    figures[i].microsecondsPerChunk, figures[i].sendingMicrosecondsPerChunk, figures[i].peakMiB,
                    figures[i].peakMiB / floorMiB(rows[i].sent()));
    std::printf("time per chunk, 2048 x 2048 / 64 x 32: whole path %.2f, sending %.2f\n",
                figures[1].microsecondsPerChunk / figures[0].microsecondsPerChunk,
                figures[1].sendingMicrosecondsPerChunk / figures[0].sendingMicrosecondsPerChunk);
    std::printf("floor: the 32-bit picture beside the indexed one, 5 bytes a pixel\n");
    return 0;
}
