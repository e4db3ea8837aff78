/*
 * Tests the upload of a panel picture. panelImageRequests turns the picture into two top-level
 * requests: a CVPanelImageQueue of "x!" pieces carrying 250 pixel bytes each behind an 8-byte
 * header, then one closing request. The test runs them through a CIOManager against a
 * ControllerEmulator listening on loopback TCP. Each test gets a new manager, and the emulator's
 * script and records are cleared, so requests() holds only the current run. The checks cover piece
 * headers and offsets, the closing command picked by the text and save flags, a second run of the
 * same list, and failed allocations under an address-space cap.
 */
#include "addressspacelimit.h"
#include "ciomanager.h"
#include "controlleremulator.h"
#include "cvoraniorequestv9.h"
#include "cvpanelimagequeue.h"
#include "imagetestsupport.h"
#include "panelimageupload.h"
#include "topanelimage.h"
#include "vrtestmain.h"

#include <QImage>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

using Action = ControllerEmulator::Action;
using Request = ControllerEmulator::Request;

namespace {

// The command and subcommand bytes of a protocol 9 request; any other kind of request fails the
// qobject_cast and gives an empty array.
QByteArray command(const CIORequest *request)
{
    auto *r = qobject_cast<const CVoranIORequestV9 *>(request);
    return r ? QByteArray() + r->pack.command + r->pack.subcommand : QByteArray();
}

// The same two bytes taken from a frame as the emulator decoded it, so a sent frame compares
// directly with "x!" or "y!".
QByteArray command(const Request &request)
{
    return QByteArray() + request.command + request.subcommand;
}

// Each channel depends on the position, and qRgb keeps only the low eight bits of each channel, so
// large coordinates wrap. The result goes through toPanelImage, so the upload is given an already
// converted picture.
QImage panelPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 3, y * 5, (x + y) * 7));
    return toPanelImage(image);
}

} // namespace

// The requests of one upload, run on a manager set as the console window sets its own, against the test
// controller over TCP.
class TestPanelImageUpload : public QObject
{
    Q_OBJECT

private slots:
    // One emulator serves every test. It is parented to the test object and answers any request
    // the script does not cover with a plain answer.
    void initTestCase()
    {
        emulator = new ControllerEmulator(this);
        QVERIFY(emulator->listenTcp());
        emulator->setDefaultAction(Action::answer());
    }

    void init()
    {
        // The script and the records of the previous test are dropped, so sent requests and queued
        // actions never carry over.
        emulator->clearScript();
        emulator->clearRecords();
        manager.reset(new CIOManager);
        manager->setQueueOptions(CIORequestQueue::StopOnError | CIORequestQueue::CloseOnFinish |
                                 CIORequestQueue::ManagerConn);
        // The connection text names device address 5, which every piece frame is later checked to
        // carry.
        manager->setConnection(emulator->tcpConnectionText(5));
    }

    void cleanup()
    {
        manager.reset();
        // Objects released with deleteLater, such as the emulator's sockets after a disconnect,
        // are destroyed here rather than during the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void pieces_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("64x32") << 64 << 32;
        QTest::newRow("1x1") << 1 << 1;
        // Exactly one full piece, with an empty remainder.
        QTest::newRow("250x1") << 250 << 1;
        // rows of 63 bytes: the padding of each scan line stays out of the stream
        QTest::newRow("63x5") << 63 << 5;
        // 90000 bytes: the offset field wraps at 65536
        QTest::newRow("300x300") << 300 << 300;
    }

    void pieces()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const QImage picture = panelPicture(width, height);
        const CIORequestList requests = panelImageRequests(picture, false, false);
        // One byte per pixel, so 64x32 gives 2048 bytes.
        const int total = width * height;
        // Rounds up to whole pieces: 2048 bytes give 9 pieces, the last one holding 48 bytes;
        // 300x300 gives 360 pieces.
        const int chunks = (total + 249) / 250;
        QCOMPARE(requests.size(), 2);
        auto *queue = qobject_cast<CVPanelImageQueue *>(requests.first());
        QVERIFY(queue);
        QCOMPARE(queue->pieceCount(), chunks);
        QCOMPARE(command(requests.last()), QByteArray("y!"));
        // None of the returned requests has a parent when handed over.
        for (CIORequest *request : requests)
            QVERIFY(!request->parent());

        // however many pieces there are, the queue holds the request of one at a time
        int mostHeld = 0;
        // Runs on every frame the emulator receives. Pending deferred deletes are flushed first,
        // so pieces already finished and scheduled for deletion are not counted. The queue is the
        // context object, so the connection ends when the queue goes away.
        connect(emulator, &ControllerEmulator::requestReceived, queue, [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            mostHeld = qMax(mostHeld, queue->findChildren<CVoranIORequestV9 *>().size());
        });
        QSignalSpy finished(manager.get(), &CIORequest::finished);
        manager->enqueue(requests);
        QVERIFY(manager->exec());
        // One progress step per piece plus one for the closing request: 10 for 64x32.
        QCOMPARE(manager->progressMax(), chunks + 1);
        // The long timeout leaves room for the 360 round trips of the 300x300 row.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::NoError));
        QCOMPARE(manager->progressValue(), chunks + 1);
        QCOMPARE(mostHeld, 1);

        const QList<Request> sent = emulator->requests();
        // Every frame is recorded: the pieces in order, then the closing request.
        QCOMPARE(sent.size(), chunks + 1);
        QByteArray stream;
        for (int i = 0; i < chunks; ++i) {
            const Request &r = sent.at(i);
            QVERIFY(r.valid);
            QCOMPARE(r.protocol, ControllerEmulator::Protocol9);
            QCOMPARE(int(r.address), 5);
            QCOMPARE(command(r), QByteArray("x!"));
            // The first 8 payload bytes form the header; the pixel bytes follow.
            const ImageHeader h = ImageHeader::read(r.payload);
            QCOMPARE(h.width, width);
            QCOMPARE(h.height, height);
            QCOMPARE(h.fixed4, 3);
            QCOMPARE(h.fixed5, 0);
            // Only the low 16 bits of the offset are sent: piece 263 of 300x300 starts at 65750
            // and carries 214.
            QCOMPARE(h.offset, (i * 250) % 65536);
            // Every piece but the last is full; for 63x5 (315 bytes) the second piece holds 65
            // bytes.
            QCOMPARE(r.payload.size() - 8, i + 1 < chunks ? 250 : total - 250 * (chunks - 1));
            stream += r.payload.mid(8);
        }
        const Request &closing = sent.last();
        QCOMPARE(command(closing), QByteArray("y!"));
        // The closing request is only a header, and its offset is the total size mod 65536: 90000
        // gives 24464.
        QCOMPARE(closing.payload.size(), 8);
        QCOMPARE(ImageHeader::read(closing.payload).offset, total % 65536);
        QCOMPARE(ImageHeader::read(closing.payload).width, width);
        QCOMPARE(stream, pixelRows(picture));
    }

    void closingCommand_data()
    {
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("neither") << false << false << QByteArray("y!");
        QTest::newRow("text") << true << false << QByteArray("z!");
        QTest::newRow("save") << false << true << QByteArray("Y!");
        QTest::newRow("both") << true << true << QByteArray("Z!");
    }

    void closingCommand()
    {
        QFETCH(bool, text);
        QFETCH(bool, save);
        QFETCH(QByteArray, command);
        // The standalone function and the closing request of a real list must agree; a 4x2 picture
        // is 8 bytes, so a single piece.
        QCOMPARE(panelImageClosingCommand(text, save), command);
        CIORequestList requests = panelImageRequests(panelPicture(4, 2), text, save);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(::command(requests.last()), command);
        QCOMPARE(qobject_cast<CVPanelImageQueue *>(requests.first())->pieceCount(), 1);
        // These requests were never enqueued, so the test deletes them itself.
        qDeleteAll(requests);
    }

    void runAgain_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<int>("pieces");
        QTest::newRow("after the end") << QStringLiteral("end") << 5;
        QTest::newRow("after a reset midway") << QStringLiteral("reset") << 5;
        // nothing is left to send but the closing command
        QTest::newRow("after a clear of the pieces") << QStringLiteral("clear") << 0;
    }

    // a second run sends the picture again from its first piece
    void runAgain()
    {
        QFETCH(QString, between);
        QFETCH(int, pieces);
        // 1200 bytes make five pieces, the last holding 200 bytes.
        const QImage picture = panelPicture(40, 30);
        const CIORequestList requests = panelImageRequests(picture, false, false);
        const bool midway = between == QLatin1String("reset");
        if (midway)
            emulator->enqueue({Action::answer(), Action::answer(), Action::silent()});
        QSignalSpy finished(manager.get(), &CIORequest::finished);
        manager->enqueue(requests);
        QVERIFY(manager->exec());
        if (midway) {
            // Waits until the third piece has arrived, so the reset hits a run in progress.
            QTRY_COMPARE(emulator->requestCount(), 3);
            // The reset ends the run with ResetError and rewinds progress to 0, while the maximum
            // still counts 5 pieces plus the closing request.
            manager->reset();
            QCOMPARE(finished.count(), 1);
            QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::ResetError));
            QCOMPARE(manager->progressValue(), 0);
            QCOMPARE(manager->progressMax(), 6);
        } else {
            QTRY_COMPARE(finished.count(), 1);
        }
        if (between == QLatin1String("clear"))
            static_cast<CIORequestQueue *>(requests.first())->clear();
        // The frames of the first run are kept for comparison and then cleared from the emulator.
        const QList<Request> first = emulator->requests();
        emulator->clearRecords();
        // The same manager runs the same request objects a second time.
        QVERIFY(manager->exec());
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finished.at(1).at(0).toInt(), int(CIORequest::NoError));
        QCOMPARE(manager->progressMax(), pieces + 1);
        const QList<Request> second = emulator->requests();
        QCOMPARE(second.size(), pieces + 1);
        // Compares only the pieces both runs sent: three after a reset, none after a clear.
        for (int i = 0; i < qMin(pieces, first.size()); ++i)
            QCOMPARE(second.at(i).payload, first.at(i).payload);
        QCOMPARE(command(second.last()), QByteArray("y!"));
        if (pieces > 0)
            QCOMPARE(ImageHeader::read(second.at(4).payload).offset, 1000);
    }

    void outOfMemory_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("working rows of the conversion") << QStringLiteral("convert");
        QTest::newRow("pixel stream") << QStringLiteral("requests");
    }

    // an allocation that fails gives a null picture or no requests, never an abort
    void outOfMemory()
    {
        QFETCH(QString, step);
        // Without a cap no allocation would fail, so the test cannot run.
        if (!AddressSpaceLimit::isAvailable())
            QSKIP("AddressSanitizer reserves the address space that the limit would cap");
        const qint64 MiB = 1024 * 1024;
        if (step == QLatin1String("convert")) {
            // 16 MiB of picture and 4 MiB of result, but 288 MiB of working rows
            const QImage wide(4000000, 1, QImage::Format_RGB32);
            QVERIFY(!wide.isNull());
            QImage converted;
            {
                // The cap is the current mapping plus 8 MiB. It lives in this block, so it is
                // lifted before the checks below, and also when QVERIFY returns early, because the
                // destructor still runs.
                const AddressSpaceLimit limit(8 * MiB);
                QVERIFY(limit.isSet());
                converted = toPanelImage(wide);
            }
            QVERIFY(converted.isNull());
        } else {
            // the stream needs another 64 MiB
            const QImage picture(8192, 8192, QImage::Format_Indexed8);
            QVERIFY(!picture.isNull());
            CIORequestList requests;
            {
                const AddressSpaceLimit limit(16 * MiB);
                QVERIFY(limit.isSet());
                requests = panelImageRequests(picture, false, false);
            }
            QVERIFY(requests.isEmpty());
        }
        // Once the cap is gone, a small conversion works again, so the failed allocation left the
        // converter usable.
        QCOMPARE(toPanelImage(panelPicture(2, 2)).size(), QSize(2, 2));
    }

private:
    ControllerEmulator *emulator = nullptr;
    // Recreated in init and destroyed in cleanup, so each test starts with a fresh queue state.
    std::unique_ptr<CIOManager> manager;
};

VR_TEST_MAIN_CORE(TestPanelImageUpload)

#include "tst_panelimageupload.moc"
