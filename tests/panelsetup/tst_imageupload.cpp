/*
 * Tests uploading a picture through the console window: a helper clicks the image button, fills
 * the modal image dialog from a timer, and accepts or cancels it. The TCP controller emulator then
 * shows what went out. The emulator and a 200 x 100 test picture are made once. Each test gets
 * cleared settings and a fresh window and driver, linked at device address 5. Checks cover each
 * request's command, its 8-byte header and payload size, and the joined pixel payloads against the
 * expected panel image, plus the closing command, failures, a command sent mid-upload, input that
 * sends nothing, a capped address space and the dialog's remembered values.
 */
#include "addressspacelimit.h"
#include "cimagedialog.h"
#include "ciomanager.h"
#include "consoledriver.h"
#include "controlleremulator.h"
#include "csettings.h"
#include "cvoranapplication.h"
#include "cvoraniorequestv9.h"
#include "cvrtestwindow.h"
#include "imagetestsupport.h"
#include "topanelimage.h"
#include "vrtestmain.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using Action = ControllerEmulator::Action;
using Request = ControllerEmulator::Request;

namespace {

// Joins the command and subcommand bytes, so a piece reads "x!" and can be compared with a
// two-byte literal.
QByteArray command(const Request &request)
{
    return QByteArray() + request.command + request.subcommand;
}

// A picture with something to dither everywhere.
QImage picture(int width, int height)
{
    // Each channel follows the position (red from x, green from y, blue from x * y), so scaling or
    // cropping any region changes the expected bytes.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 8, (x * y) % 256));
    return image;
}

} // namespace

// Image upload through the console window: the image dialog, then the "x!" pieces and the closing
// command over TCP to the test controller.
class TestImageUpload : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests; every test uploads the picture saved here, and the emulator
    // keeps listening on the same port throughout.
    void initTestCase()
    {
        emulator = new ControllerEmulator(this);
        QVERIFY(emulator->listenTcp());
        QVERIFY(dir.isValid());
        path = dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(picture(200, 100).save(path));
    }

    // Both settings stores are cleared so the dialog opens without values from an earlier test;
    // records are cleared after connecting so request counts hold only what the test itself sends.
    void init()
    {
        CVoranApplication::settings()->clear();
        QSettings().clear();
        emulator->clearScript();
        emulator->setDefaultAction(Action::answer());
        window = new CVrTestWindow;
        driver = new ConsoleDriver(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // the link is set before anything can be sent
        driver->useTcp(emulator->tcpAddress(), emulator->tcpPort(), 5);
        QVERIFY(driver->isSafeConnection());
        emulator->clearRecords();
    }

    // The driver is deleted before the window it was made for, and both pointers are reset so a
    // later init starts from nothing.
    void cleanup()
    {
        delete driver;
        delete window;
        driver = nullptr;
        window = nullptr;
    }

    void upload64x32()
    {
        QVERIFY(upload([this](CImageDialog *d) {
            d->setImagePath(path);
            d->setHasImageRect(false);
            d->setHasPanelSize(true);
            d->setPanelSize(QSize(64, 32));
        }));
        // At one byte per pixel, 64 x 32 gives a 2048-byte stream: eight pieces of 250 bytes make
        // 2000, a ninth carries the last 48, and the closing request makes 10.
        QTRY_COMPARE(emulator->requestCount(), 10);
        QTRY_VERIFY(resultShown());
        const QList<Request> requests = emulator->requests();
        QByteArray stream;
        for (int i = 0; i < 9; ++i) {
            const Request &r = requests.at(i);
            QVERIFY(r.valid);
            QCOMPARE(r.protocol, ControllerEmulator::Protocol9);
            QCOMPARE(command(r), QByteArray("x!"));
            // The first 8 payload bytes are the header; the pixel bytes after them are joined into
            // stream to compare with the whole picture.
            const ImageHeader h = ImageHeader::read(r.payload);
            QCOMPARE(h.width, 64);
            QCOMPARE(h.height, 32);
            QCOMPARE(h.fixed4, 3);
            QCOMPARE(h.fixed5, 0);
            QCOMPARE(h.offset, 250 * i);
            QCOMPARE(r.payload.size() - 8, i < 8 ? 250 : 48);
            stream += r.payload.mid(8);
        }
        const Request &closing = requests.at(9);
        QCOMPARE(command(closing), QByteArray("y!"));
        QCOMPARE(closing.payload.size(), 8);
        // The closing request has only a header, and its offset is the full stream length, 2048.
        QCOMPARE(ImageHeader::read(closing.payload).offset, 2048);
        QCOMPARE(ImageHeader::read(closing.payload).width, 64);
        QCOMPARE(ImageHeader::read(closing.payload).height, 32);
        // the device address of the connection panel goes in every frame
        QCOMPARE(int(closing.address), 5);

        // The expected picture is scaled exactly as here (smooth, ignoring aspect ratio) before
        // the panel conversion, so any other scaling changes bytes and fails the comparison.
        const QImage expected =
            toPanelImage(QImage(path).scaled(64, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        QCOMPARE(stream, pixelRows(expected));

        // the closing command's reply is what the window shows
        QCOMPARE(driver->replyCommand(), QStringLiteral("y0"));
        // A pattern built from one empty status matches only a reply with no status line.
        QVERIFY2(ConsoleDriver::replyPattern({QString()}).match(driver->replyText()).hasMatch(),
                 qPrintable(driver->replyText()));
    }

    void closingCommand_data()
    {
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("neither") << false << false << QByteArray("y!");
        QTest::newRow("text over the picture") << true << false << QByteArray("z!");
        QTest::newRow("kept in the controller") << false << true << QByteArray("Y!");
        QTest::newRow("both") << true << true << QByteArray("Z!");
    }

    void closingCommand()
    {
        QFETCH(bool, text);
        QFETCH(bool, save);
        QFETCH(QByteArray, command);
        QVERIFY(upload([&](CImageDialog *d) {
            d->setImagePath(path);
            d->setImageText(text);
            d->setImageSave(save);
            d->setImageRect(QRect(0, 0, 10, 10));
        }));
        // first run: both groups are on, so 10 x 10 pixels are cut out and scaled to 64 x 32
        QTRY_COMPARE(emulator->requestCount(), 10);
        // The global qualifier is needed because the fetched QByteArray named command hides the
        // helper function.
        QCOMPARE(::command(emulator->lastRequest()), command);
        // The reply is the first letter of the closing command followed by '0', e.g. "Z!" is
        // answered with "Z0".
        QTRY_COMPARE(driver->replyCommand(), QString::fromLatin1(command.left(1) + '0'));
    }

    void cropWithoutScaling()
    {
        QVERIFY(upload([this](CImageDialog *d) {
            d->setImagePath(path);
            d->setImageRect(QRect(10, 5, 20, 10));
            d->setHasPanelSize(false);
        }));
        QTRY_COMPARE(emulator->requestCount(), 2);
        const QList<Request> requests = emulator->requests();
        for (const Request &r : requests) {
            QCOMPARE(ImageHeader::read(r.payload).width, 20);
            QCOMPARE(ImageHeader::read(r.payload).height, 10);
        }
        QCOMPARE(requests.at(0).payload.mid(8), pixelRows(toPanelImage(QImage(path).copy(10, 5, 20, 10))));
        QCOMPARE(ImageHeader::read(requests.at(1).payload).offset, 200);
    }

    void failedPiece_data()
    {
        QTest::addColumn<QList<Action>>("actions");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("status");
        // a refused piece leaves the closing request without a reply of its own: no status line
        QTest::newRow("second piece refused") << QList<Action>{Action::answer(), Action::refuse('1')} << false << 2
                                              << int(CIORequest::ReplyError) << QStringList();
        // the first piece, sent once more, and nothing after it
        QTest::newRow("silent controller") << QList<Action>() << true << 2 << int(CIORequest::TimeoutError)
                                           << QStringList{QStringLiteral("Нет ответа")};
        QTest::newRow("hang-up at the third piece")
            << QList<Action>{Action::answer(), Action::answer(), Action::hangUp()} << false << 3
            << int(CIORequest::ConnectError) << QStringList{QStringLiteral("Нет соединения")};
    }

    // the upload stops at the failed piece, the closing request ends with its code, and the manager's
    // progress never goes back on the way there
    void failedPiece()
    {
        QFETCH(QList<Action>, actions);
        QFETCH(bool, silent);
        QFETCH(int, sent);
        QFETCH(int, code);
        QFETCH(QStringList, status);
        if (silent)
            emulator->setDefaultAction(Action::silent());
        emulator->enqueue(actions);
        // The manager is found as a child of the window, so the progress connection is made before
        // the upload starts.
        auto *manager = window->findChild<CIOManager *>();
        QVERIFY(manager);
        QList<QPair<int, int>> progress;
        connect(manager, &CIORequest::progressChanged, this,
                [&progress](int value, int, int max) { progress << qMakePair(value, max); });
        QVERIFY(upload([this](CImageDialog *d) {
            d->setImagePath(path);
            d->setHasImageRect(false);
        }));
        // The upload puts two requests into the manager, and the closing one is last, which is the
        // one spied on.
        QCOMPARE(manager->requestCount(), 2);
        QSignalSpy closing(manager->requestList().last(), &CIORequest::finished);
        QTRY_VERIFY_WITH_TIMEOUT(resultShown(), 10000);
        QCOMPARE(closing.count(), 1);
        QCOMPARE(closing.at(0).at(0).toInt(), code);
        QVERIFY2(ConsoleDriver::replyPattern(status).match(driver->replyText()).hasMatch(),
                 qPrintable(driver->replyText()));
        // The wait gives any piece sent after the failure time to arrive before the count is
        // checked.
        QTest::qWait(300);
        QCOMPARE(emulator->requestCount(), sent);
        if (silent)
            QCOMPARE(emulator->requests().at(1).payload, emulator->requests().at(0).payload);

        // nine pieces and the closing request
        while (!progress.isEmpty() && progress.first().second != 10)
            progress.removeFirst();
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), qMakePair(10, 10));
        for (int i = 1; i < progress.size(); ++i)
            QVERIFY2(
                progress.at(i).first >= progress.at(i - 1).first && progress.at(i).second == 10,
                qPrintable(
                    QStringLiteral("progress %1 after %2").arg(progress.at(i).first).arg(progress.at(i - 1).first)));
    }

    void sendDuringUpload()
    {
        // The first answer is held for a second, so the upload is still waiting on its first piece
        // when the typed command is sent.
        emulator->enqueue(Action::delay(1000));
        QVERIFY(upload([this](CImageDialog *d) { d->setImagePath(path); }));
        auto *manager = window->findChild<CIOManager *>();
        QVERIFY(manager);
        // the queue of the nine pieces and the closing request, each piece counting 1
        QCOMPARE(manager->requestCount(), 2);
        QCOMPARE(manager->progressMax(), 10);
        QPointer<CIORequest> closing = manager->requestList().last();
        QSignalSpy finished(closing.data(), &CIORequest::finished);
        QVERIFY(finished.isValid());
        QTRY_COMPARE(emulator->requestCount(), 1);

        driver->typeCommand(QStringLiteral("AB"), QStringLiteral("1"));
        QVERIFY(driver->send(9));
        // The closing request has already finished with ResetError when send returns, while its
        // object is deleted only later.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::ResetError));
        QTRY_VERIFY(!closing);
        QTRY_COMPARE(driver->replyCommand(), QStringLiteral("A0"));
        // The wait outlasts the held reply, so the count shows that no further piece was sent
        // after the reset.
        QTest::qWait(1200);
        QCOMPARE(emulator->requestCount(), 2);
        QCOMPARE(::command(emulator->lastRequest()), QByteArray("AB"));
    }

    void nothingToSend_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancelled") << "picture.png" << false;
        QTest::newRow("missing file") << "missing.png" << true;
        QTest::newRow("not a picture") << "text.png" << true;
        QTest::newRow("empty path") << QString() << true;
    }

    // no request reaches the manager, and the reply editor keeps what it shows
    void nothingToSend()
    {
        QFETCH(QString, name);
        QFETCH(bool, accept);
        // The file has a picture's name but text content, for the "not a picture" row.
        QFile text(dir.filePath(QStringLiteral("text.png")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();

        // A plain command first gives the manager one request and the window a reply, which the
        // failed upload must leave as they are.
        driver->typeCommand(QStringLiteral("AB"));
        QVERIFY(driver->send(9));
        QTRY_COMPARE(driver->replyCommand(), QStringLiteral("A0"));
        const QString shown = driver->replyText();
        auto *manager = window->findChild<CIOManager *>();
        QTRY_COMPARE(manager->requestCount(), 1);
        emulator->clearRecords();

        QVERIFY(
            upload([&](CImageDialog *d) { d->setImagePath(name.isEmpty() ? QString() : dir.filePath(name)); }, accept));
        QCOMPARE(manager->requestCount(), 1);
        QTest::qWait(300);
        QCOMPARE(emulator->requestCount(), 0);
        QCOMPARE(driver->replyText(), shown);
        QCOMPARE(driver->replyCommand(), QStringLiteral("A0"));
    }

    void limitedMemory_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("sent");
        // 64 MiB of pixels in 268436 pieces
        QTest::newRow("8192 x 8192 crop") << 8192 << true;
        // the cut-out picture alone is past the limit
        QTest::newRow("16384 x 16384 crop") << 16384 << false;
    }

    // A crop of a one-pixel picture as large as the dialog allows it, with room for the picture's own buffers
    // but not for a request a piece: the pieces go out, or nothing does, and the next command is answered.
    void limitedMemory()
    {
        QFETCH(int, side);
        QFETCH(bool, sent);
        // The test is skipped when AddressSpaceLimit reports that no limit can be set.
        if (!AddressSpaceLimit::isAvailable())
            QSKIP("AddressSanitizer reserves the address space that the limit would cap");
        const QString pixel = dir.filePath(QStringLiteral("pixel.png"));
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(Qt::white);
        QVERIFY(one.save(pixel));
        {
            // the crop as 32-bit pixels, the converted picture and its pixel stream take 384 MiB
            const AddressSpaceLimit limit(qint64(480) * 1024 * 1024);
            QVERIFY(limit.isSet());
            QVERIFY(upload([&](CImageDialog *d) {
                d->setImagePath(pixel);
                d->setHasImageRect(true);
                d->setImageRect(QRect(0, 0, side, side));
                d->setHasPanelSize(false);
            }));
            if (sent) {
                // Only the first 20 of the many pieces are awaited; the second piece's offset of
                // 250 shows pieces follow each other in order.
                QTRY_VERIFY_WITH_TIMEOUT(emulator->requestCount() >= 20, 20000);
                QCOMPARE(::command(emulator->requests().first()), QByteArray("x!"));
                QCOMPARE(ImageHeader::read(emulator->requests().at(1).payload).offset, 250);
            } else {
                QTest::qWait(300);
                QCOMPARE(emulator->requestCount(), 0);
            }
            // The command must still be answered under the limit; as in sendDuringUpload it ends
            // an upload in progress, so it stays the last request recorded.
            driver->typeCommand(QStringLiteral("AB"));
            QVERIFY(driver->send(9));
            QTRY_COMPARE(driver->replyCommand(), QStringLiteral("A0"));
        }
        QCOMPARE(::command(emulator->lastRequest()), QByteArray("AB"));
    }

    // the dialog opens with the last accepted values, also after a cancel
    void dialogRemembers()
    {
        QVERIFY(upload([this](CImageDialog *d) {
            d->setImagePath(path);
            d->setImageText(true);
            d->setImageRect(QRect(1, 2, 30, 20));
            d->setHasPanelSize(false);
        }));
        // A 30 x 20 crop without scaling is 600 bytes: pieces of 250, 250 and 100, plus the
        // closing request, make 4.
        QTRY_COMPARE(emulator->requestCount(), 4);
        // This cancelled dialog gets other values; the next dialog shows they were not kept.
        QVERIFY(upload(
            [](CImageDialog *d) {
                d->setImagePath(QStringLiteral("/elsewhere.png"));
                d->setImageText(false);
                d->setHasPanelSize(true);
            },
            false));
        CImageDialog *seen = nullptr;
        QRect rect;
        bool text = false;
        bool scale = true;
        QString shownPath;
        // The third dialog is only read and then cancelled, so nothing more is sent and the count
        // stays 4.
        QVERIFY(upload(
            [&](CImageDialog *d) {
                seen = d;
                rect = d->imageRect();
                text = d->imageText();
                scale = d->hasPanelSize();
                shownPath = d->imagePath();
            },
            false));
        QVERIFY(seen);
        QCOMPARE(shownPath, path);
        QCOMPARE(rect, QRect(1, 2, 30, 20));
        QVERIFY(text);
        QVERIFY(!scale);
        QCOMPARE(emulator->requestCount(), 4);
    }

private:
    // true once the window has written a result: its last line is the time line
    bool resultShown() const
    {
        // The time line, anchored with '$' at the very end of the reply text, marks a finished
        // result.
        return driver->replyText().contains(QRegularExpression(ConsoleDriver::timeLine() + QLatin1Char('$')));
    }

    // Clicks "Изображение", lets fill set the dialog that opens, then accepts or cancels it.
    bool upload(const std::function<void(CImageDialog *)> &fill, bool accept = true)
    {
        QPushButton *button = driver->button(QString(), QStringLiteral("Изображение"));
        if (!button || !driver->isSafeConnection())
            return false;
        bool handled = false;
        // The timer polls every 10 ms from the event loop while the click is being handled, so it
        // can find the modal dialog, fill it and close it; it stops after the first visible
        // CImageDialog.
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<CImageDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer.stop();
            handled = true;
            fill(dialog);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        timer.start();
        QTest::mouseClick(button, Qt::LeftButton);
        // handled is true only when a dialog was found and closed before the click returned.
        return handled;
    }

    // The temporary directory is removed with the test object, taking the saved pictures with it.
    QTemporaryDir dir;
    QString path;
    ControllerEmulator *emulator = nullptr;
    CVrTestWindow *window = nullptr;
    ConsoleDriver *driver = nullptr;
};

VR_TEST_MAIN_IMPL(TestImageUpload, ImageTestApplication)

#include "tst_imageupload.moc"
