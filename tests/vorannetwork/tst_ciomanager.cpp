/*
 * Qt Test suite that drives CIOManager through real TCP sockets, pseudo-terminal serial lines,
 * in-memory buffers and a controller emulator. ProbeRequest is a scriptable request that writes a
 * frame when it starts, records every buffer offered to it and finishes once enough bytes arrive.
 * LinePeer plays the far end of a line, and TestManager exposes the manager's connect request and
 * its count of unconfirmed written bytes. Each test enqueues requests and calls exec(), then
 * steers the peer and checks request errors, which device the manager holds, and when replaced
 * devices are deleted through flushed DeferredDelete events. QTest::ignoreMessage is always called
 * before the call that logs the expected debug line.
 */
#include "cioconnectrequest.h"
#include "ciodelayrequest.h"
#include "ciomanager.h"
#include "controlleremulator.h"
#include "cvoraniorequestv9.h"
#include "ptypair.h"
#include "vrtestmain.h"

#include <QBuffer>
#include <QPointer>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <utility>

// Exposes the manager's connect request and write backlog.
class TestManager : public CIOManager
{
public:
    using CIOManager::CIOManager;
    // The internal request that opens lines; tests spy on its finished signal to count real
    // connects, for example exactly one connect when two addresses share a line.
    CIOConnectRequest *connector() const { return connectRequest; }
    // Bytes written but not yet confirmed as sent. The writeLimit rows show the cap this count
    // enforces: 8192 alone fits, 8192 then 1 fails, 4096 then 4096 fits, 4096 then 4097 fails, so
    // writes succeed while the running total stays at or below 8192.
    qint64 unconfirmed() const { return pendingBytes; }
};

// Writes a frame when it starts and records every buffer it is offered; finishes once `want` bytes
// are there (at once when `want` is 0). `results` scripts the first read results.
class ProbeRequest : public CIORequest
{
public:
    // An empty connection leaves the line to the manager; managerConnectionAndDelayedClose checks
    // that such a request ends up carrying the manager's connection text.
    explicit ProbeRequest(const QString &conn = QString())
    {
        setConnection(conn);
        setTimeout(0);
    }

    // Frame written when the request starts; when empty, nothing is written.
    QByteArray send;
    // Byte count that must be offered before the request finishes; 0 makes it finish inside exec
    // itself.
    int want = 0;
    // Return values handed back, one per read, before the normal want check runs; partialRead uses
    // this to script 0 or -1.
    QList<int> results;
    // Every buffer the manager offered, in order, so tests can see which bytes it kept and which
    // it dropped.
    QList<QByteArray> offered;
    // Device that was current when the request started; the QPointer turns null once the manager
    // deletes that device.
    QPointer<QIODevice> ranOn;
    // Number of starts; 0 after a failed connect proves the request never ran on a line.
    int runs = 0;

protected:
    bool execImplementation() override
    {
        // Counted before anything can fail, so a start that fails on write still shows up in runs.
        ++runs;
        ranOn = manager() ? manager()->device() : nullptr;
        // A missing manager or a negative write result makes the start fail.
        if (!send.isEmpty() && (!manager() || manager()->write(send) < 0))
            return false;
        // With no reply expected, finishing here makes finished fire synchronously within the
        // manager's exec.
        if (want == 0)
            finish(NoError);
        return true;
    }

    // The return value is the count of bytes consumed. partialRead shows the two other outcomes:
    // after "ab" then "cd", a result of 0 makes the next offer "abcd" because the bytes stay,
    // while -1 makes it "cd" because they were dropped.
    int readImplementation(const QByteArray &data) override
    {
        offered.append(data);
        if (!results.isEmpty())
            return results.takeFirst();
        // Only a running request consumes. A finished request that is offered a late reply returns
        // 0, so in sameLineReusesDevice the five stale bytes stay in the device; with want 5,
        // "fresh" is consumed entirely and bytesAvailable drops to 0.
        if (isRunning() && want > 0 && data.size() >= want) {
            finish(NoError);
            return want;
        }
        return 0;
    }
};

// The far end of a TCP line (a listening server) or a serial line (a pseudo-terminal).
class LinePeer
{
public:
    // Passing true selects a pseudo-terminal; passing false selects two localhost TCP servers.
    explicit LinePeer(bool serial) : m_serial(serial) {}

    // TCP needs both servers listening, because otherText points at the second one to force a
    // different line.
    bool open()
    {
        if (m_serial)
            return m_pty.open();
        // Both servers bind to an ephemeral localhost port, read back later through serverPort().
        return m_server.listen(QHostAddress::LocalHost) && m_otherServer.listen(QHostAddress::LocalHost);
    }

    // A non-negative address becomes an "N@" prefix; omitting it gives a line text without one.
    QString text(int address = -1) const { return lineText(address, false); }
    // another rate on the same port, or another TCP port
    QString otherText(int address = -1) const { return lineText(address, true); }

    // Returns true only when every byte was handed to the pty or socket.
    bool send(const QByteArray &bytes)
    {
        if (m_serial)
            return m_pty.write(bytes) == bytes.size();
        // On TCP the manager's connection may not have been accepted yet, so this waits up to 5 s
        // for it before writing.
        if (!client())
            m_server.waitForNewConnection(5000);
        return client() && m_client->write(bytes) == bytes.size();
    }

    // Returns everything received since the peer was created, not only the latest chunk, which is
    // why tests compare against concatenations such as "onetwo".
    QByteArray received()
    {
        if (m_serial)
            m_buffer += m_pty.readAll();
        else if (client())
            m_buffer += m_client->readAll();
        return m_buffer;
    }

    // Closing the pty master or the accepted socket makes the manager's device report an error,
    // which hangUp expects to end the request with ConnectError.
    void hangUp()
    {
        if (m_serial)
            m_pty.closeMaster();
        else if (client())
            m_client->close();
    }

    // Accepts any waiting connections first, so a reconnect that has not been picked up yet is
    // still counted.
    int connections()
    {
        client();
        return m_connections;
    }

private:
    QString lineText(int address, bool other) const
    {
        const QString prefix = address >= 0 ? QString::number(address) + QLatin1Char('@') : QString();
        if (m_serial)
            return prefix + m_pty.slavePath() + (other ? QStringLiteral(":19200") : QStringLiteral(":9600"));
        const quint16 port = other ? m_otherServer.serverPort() : m_server.serverPort();
        return QStringLiteral("tcp://") + prefix + QStringLiteral("127.0.0.1:") + QString::number(port);
    }

    // Drains every pending connection and keeps only the latest one as the client, counting each;
    // a reconnect therefore replaces the old socket.
    QTcpSocket *client()
    {
        while (m_server.hasPendingConnections()) {
            m_client = m_server.nextPendingConnection();
            ++m_connections;
        }
        return m_client;
    }

    bool m_serial;
    PtyPair m_pty;
    QTcpServer m_server;
    QTcpServer m_otherServer;
    // Guarded so that a socket deleted by its server reads as null instead of dangling.
    QPointer<QTcpSocket> m_client;
    // Grows with every call to received() and is never trimmed.
    QByteArray m_buffer;
    int m_connections = 0;
};

// The controller emulator in a thread of its own, so that it answers while this thread is busy in a slot.
class EmulatorThread
{
public:
    // The emulator has no parent so it can move threads; it is deleted through deleteLater in its
    // own thread once that thread finishes.
    EmulatorThread()
    {
        emulator->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, emulator, &QObject::deleteLater);
        thread.start();
    }

    // quit then wait: the thread's finished signal queues the emulator's deletion, and wait keeps
    // the emulator alive until its thread has stopped.
    ~EmulatorThread()
    {
        thread.quit();
        thread.wait();
    }

    // runs f in the emulator's thread and waits for its result
    template <typename F> auto call(F f)
    {
        // Needs a default-constructible result, which is overwritten inside the emulator's thread.
        decltype(f()) result{};
        // BlockingQueuedConnection returns only after the lambda has run, so capturing locals by
        // reference is valid; calling this from the emulator's own thread would deadlock.
        QMetaObject::invokeMethod(
            emulator, [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }

    // Owned through deleteLater at thread shutdown, not through a parent.
    ControllerEmulator *emulator = new ControllerEmulator;

private:
    QThread thread;
};

class TestCIOManager : public QObject
{
    Q_OBJECT

private slots:
    void initialValues();
    void sameLineReusesDevice_data();
    void sameLineReusesDevice();
    void otherLineReopens();
    void refusedSecondOpenClosesFirst();
    void connectFailure_data();
    void connectFailure();
    void failedConnectThenNextRequest();
    void execRequestDuringConnect();
    void writeLimit_data();
    void writeLimit();
    void writeAfterConfirmation();
    void writeWithoutDevice();
    void hangUp_data();
    void hangUp();
    void partialRead_data();
    void partialRead();
    void managerConnectionAndDelayedClose();
    void restartKeepsDevice();
    void clearDuringConnect();
    void clearFromConnectSignals_data();
    void clearFromConnectSignals();
    void noDevice_data();
    void noDevice();
    void execOnEnqueue();
    void deviceHandOver();
    void delayRequest_data();
    void delayRequest();
    void udpRepliesWhileReceiverBusy();
    void restartFromFinished_data();
    void restartFromFinished();
    void restartFromDescription_data();
    void restartFromDescription();

private:
    // Debug line the manager prints when it starts opening a line, with the connection text in
    // quotes.
    static QString startedLine(const QString &conn);
};

// Matches a successful connect with any elapsed time, because the duration varies from run to run.
static const QRegularExpression connectFinishedOk(QStringLiteral("^CIOManager::connectFinished error 0 time \\d+$"));

QString TestCIOManager::startedLine(const QString &conn)
{
    return QStringLiteral("CIOManager::execRequest connection started \"%1\"").arg(conn);
}

void TestCIOManager::initialValues()
{
    // Checks the defaults: the manager is its own manager, it owns its connect request, the close
    // timeout is 1000 and can be read back as a property, and it holds no device and no backlog.
    TestManager manager;
    QCOMPARE(manager.manager(), &manager);
    QVERIFY(manager.connector());
    QCOMPARE(manager.connector()->parent(), &manager);
    QCOMPARE(manager.closeTimeout(), 1000);
    manager.setCloseTimeout(300);
    QCOMPARE(manager.property("closeTimeout").toInt(), 300);
    QVERIFY(!manager.device());
    QCOMPARE(manager.unconfirmed(), qint64(0));
}

void TestCIOManager::sameLineReusesDevice_data()
{
    QTest::addColumn<bool>("serial");
    QTest::newRow("tcp") << false;
    QTest::newRow("serial") << true;
}

void TestCIOManager::sameLineReusesDevice()
{
    // Runs once over TCP and once over the pseudo-terminal serial line.
    QFETCH(bool, serial);
    LinePeer peer(serial);
    QVERIFY(peer.open());

    TestManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError);
    // Counts real opens: it must stay at 1 even though two requests use two different addresses.
    QSignalSpy connects(manager.connector(), &CIORequest::finished);

    auto *first = new ProbeRequest(peer.text(1));
    first->send = "one";
    manager.enqueue(first);
    // Both debug lines are declared before exec, since the connect and its completion are logged
    // during that call.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(startedLine(peer.text(1))));
    QTest::ignoreMessage(QtDebugMsg, connectFinishedOk);
    manager.exec();
    // The connect may complete asynchronously, so this polls until the first request finishes.
    QTRY_VERIFY(first->isFinished());
    QCOMPARE(first->error(), int(CIORequest::NoError));
    QPointer<QIODevice> device = manager.device();
    QVERIFY(device);
    QCOMPARE(first->ranOn, device);
    QTRY_COMPARE(peer.received(), QByteArray("one"));

    // a late reply still reaches the request that finished last, and stays in the device
    QVERIFY(peer.send("stale"));
    // The finished request is still the reader, yet it consumes nothing, so the five bytes stay in
    // the device.
    QTRY_COMPARE(first->offered, QList<QByteArray>{"stale"});
    QCOMPARE(device->bytesAvailable(), qint64(5));

    // another address on the same line: no reopen, and the stale bytes are gone first
    manager.clear();
    auto *second = new ProbeRequest(peer.text(2));
    second->send = "two";
    second->want = 5;
    manager.enqueue(second);
    // Because the line is already open, exec starts the request at once, with no connect in
    // between.
    manager.exec();
    QVERIFY(second->isRunning());
    QCOMPARE(second->ranOn, device);
    QCOMPARE(manager.device(), device.data());
    // Still one connect, which proves the device was reused.
    QCOMPARE(connects.count(), 1);
    QTRY_COMPARE(peer.received(), QByteArray("onetwo"));

    QVERIFY(peer.send("fresh"));
    QTRY_VERIFY(second->isFinished());
    QCOMPARE(second->error(), int(CIORequest::NoError));
    // The new request sees only "fresh", so the stale bytes were discarded before it started.
    QCOMPARE(second->offered, QList<QByteArray>{"fresh"});
    QCOMPARE(device->bytesAvailable(), qint64(0));
}

void TestCIOManager::otherLineReopens()
{
    LinePeer peer(false);
    QVERIFY(peer.open());

    // otherText points at the second TCP server, so the line text differs and a new device must be
    // opened.
    TestManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError);
    manager.enqueue(new ProbeRequest(peer.text(1)));
    manager.exec();
    QTRY_VERIFY(manager.isFinished());
    QCOMPARE(manager.error(), int(CIORequest::NoError));
    QPointer<QIODevice> old = manager.device();
    QVERIFY(old);

    manager.clear();
    auto *request = new ProbeRequest(peer.otherText(1));
    manager.enqueue(request);
    QTest::ignoreMessage(QtDebugMsg, qPrintable(startedLine(peer.otherText(1))));
    manager.exec();
    // the old device serves until the new one is handed over
    QCOMPARE(manager.device(), old.data());
    QVERIFY(old->isOpen());

    QTRY_VERIFY(request->isFinished());
    QCOMPARE(request->error(), int(CIORequest::NoError));
    QVERIFY(request->ranOn);
    QVERIFY(request->ranOn != old);
    QCOMPARE(manager.device(), request->ranOn.data());
    // The old device is closed by now, or already gone; the flush of deferred deletes below must
    // then destroy it.
    QVERIFY(old.isNull() || !old->isOpen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());
}

void TestCIOManager::refusedSecondOpenClosesFirst()
{
    LinePeer peer(true);
    QVERIFY(peer.open());

    // Opens the serial line at 9600 first, then asks for 19200 on the same port.
    TestManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError);
    manager.enqueue(new ProbeRequest(peer.text()));
    manager.exec();
    QVERIFY(manager.isFinished());
    QPointer<QIODevice> old = manager.device();
    QVERIFY(old);

    // the port is still open at the old rate, so the system refuses to open it once more
    manager.clear();
    auto *request = new ProbeRequest(peer.otherText());
    manager.enqueue(request);
    // exec reports failure synchronously because the open fails at once.
    QVERIFY(!manager.exec());
    QVERIFY(request->isFinished());
    QCOMPARE(request->error(), int(CIORequest::ConnectError));
    QVERIFY(request->errorString().startsWith(QStringLiteral("Невозможно открыть порт ")));
    QCOMPARE(manager.errorString(), request->errorString());
    // The failed open also drops the old device, so the next request starts from nothing.
    QVERIFY(!manager.device());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());

    // and the next command opens the port anew
    manager.clear();
    request = new ProbeRequest(peer.otherText());
    manager.enqueue(request);
    QVERIFY(manager.exec());
    QCOMPARE(request->error(), int(CIORequest::NoError));
    // The retry succeeds because the old handle was released; the new port runs at the rate from
    // otherText.
    auto *port = qobject_cast<QSerialPort *>(manager.device());
    QVERIFY(port);
    QCOMPARE(port->baudRate(), 19200);
}

void TestCIOManager::connectFailure_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    // In "refused" the port had a listener that has since been closed; "missing" names a device
    // file that does not exist; "unreadable" leaves the connection empty and expects TimeoutError
    // with an empty error text.
    QTest::newRow("refused") << QStringLiteral("refused") << int(CIORequest::ConnectError)
                             << QStringLiteral("Невозможно установить соединение с 127.0.0.1:");
    QTest::newRow("missing port") << QStringLiteral("missing") << int(CIORequest::ConnectError)
                                  << QStringLiteral("Невозможно открыть порт ttyVrMissing0. ");
    QTest::newRow("unreadable text") << QStringLiteral("unreadable") << int(CIORequest::TimeoutError) << QString();
}

void TestCIOManager::connectFailure()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    QFETCH(QString, text);
    QString conn;
    if (kind == QLatin1String("refused")) {
        // The probe server is destroyed at the end of this block, leaving a port that nothing
        // listens on.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        conn = QStringLiteral("tcp://127.0.0.1:%1").arg(probe.serverPort());
    } else if (kind == QLatin1String("missing")) {
        conn = QStringLiteral("/dev/ttyVrMissing0:9600");
    }

    TestManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError);
    // 50 ms bounds the wait for the connect request in the timeout case.
    manager.connector()->setTimeout(50);
    auto *request = new ProbeRequest(conn);
    auto *later = new ProbeRequest(conn);
    QSignalSpy laterFinished(later, &CIORequest::finished);
    // With StopOnError, the second request must be finished with the first one's error and never
    // started.
    manager.enqueue(CIORequestList{request, later});
    manager.exec();
    QTRY_VERIFY(manager.isFinished());

    QCOMPARE(request->error(), error);
    // The connect failed before the request was started.
    QCOMPARE(request->runs, 0);
    QVERIFY(request->errorString().startsWith(text));
    QCOMPARE(request->errorString().isEmpty(), text.isEmpty());
    QCOMPARE(manager.error(), error);
    QCOMPARE(manager.errorString(), request->errorString());
    QCOMPARE(laterFinished.count(), 1);
    QCOMPARE(laterFinished.at(0).at(0).toInt(), error);
    QCOMPARE(laterFinished.at(0).at(1).toInt(), 0);
    QVERIFY(!manager.device());
}

void TestCIOManager::failedConnectThenNextRequest()
{
    LinePeer peer(true);
    QVERIFY(peer.open());

    // without StopOnError the failed request's finish starts the next one at once
    TestManager manager;
    auto *failing = new ProbeRequest(QStringLiteral("/dev/ttyVrMissing0:9600"));
    auto *next = new ProbeRequest(peer.text());
    next->want = 1;
    manager.enqueue(CIORequestList{failing, next});
    manager.exec();
    QCOMPARE(failing->error(), int(CIORequest::ConnectError));
    QVERIFY(next->isRunning());
    QVERIFY(manager.device());
    QCOMPARE(manager.device(), next->ranOn.data());
    QVERIFY(manager.device()->isOpen());

    QVERIFY(peer.send("x"));
    QTRY_VERIFY(manager.isFinished());
    QCOMPARE(next->error(), int(CIORequest::NoError));
    QCOMPARE(manager.error(), int(CIORequest::NoError));
}

void TestCIOManager::execRequestDuringConnect()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    LinePeer peer(true);
    QVERIFY(peer.open());

    TestManager manager;
    // A host name rather than an address keeps the connect running after exec returns.
    auto *waiting = new ProbeRequest(QStringLiteral("tcp://localhost:%1").arg(server.serverPort()));
    QSignalSpy waitingFinished(waiting, &CIORequest::finished);
    manager.enqueue(waiting);
    manager.exec();
    QVERIFY(manager.connector()->isRunning());

    // the superseded request gets the ResetError, not the one that takes its place
    ProbeRequest request(peer.text());
    QSignalSpy requestFinished(&request, &CIORequest::finished);
    QVERIFY(manager.execRequest(&request));
    QCOMPARE(waitingFinished.count(), 1);
    QCOMPARE(waitingFinished.at(0).at(0).toInt(), int(CIORequest::ResetError));
    QCOMPARE(requestFinished.count(), 1);
    QCOMPARE(requestFinished.at(0).at(0).toInt(), int(CIORequest::NoError));
    QCOMPARE(request.runs, 1);
    // The direct request ran on the serial port, not on the pending TCP socket.
    QVERIFY(qobject_cast<QSerialPort *>(request.ranOn.data()));
}

void TestCIOManager::writeLimit_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("secondFits");
    // The rows test the boundary on each side of the 8192-byte backlog limit.
    QTest::newRow("8192") << 8192 << 0 << true;
    QTest::newRow("8192 then 1") << 8192 << 1 << false;
    QTest::newRow("4096 then 4096") << 4096 << 4096 << true;
    QTest::newRow("4096 then 4097") << 4096 << 4097 << false;
}

void TestCIOManager::writeLimit()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, secondFits);
    LinePeer peer(false);
    QVERIFY(peer.open());

    TestManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError);
    auto *request = new ProbeRequest(peer.text());
    // A want of one mebibyte keeps the request running, so the device stays open during the
    // writes.
    request->want = 1 << 20;
    manager.enqueue(request);
    manager.exec();
    // ranOn becomes set once the TCP connect completes and the request starts.
    QTRY_VERIFY(request->ranOn);
    QPointer<QIODevice> device = manager.device();

    // no return to the event loop in between, so nothing is confirmed yet
    QCOMPARE(manager.write(QByteArray(first, 'a')), qint64(first));
    const qint64 expected = secondFits ? qint64(second) : qint64(-1);
    QCOMPARE(manager.write(QByteArray(second, 'b')), expected);
    if (secondFits) {
        QCOMPARE(manager.unconfirmed(), qint64(first + second));
        QVERIFY(request->isRunning());
        QCOMPARE(manager.device(), device.data());
        return;
    }
    // An overflowing write drops the device, clears the backlog and ends the running request and
    // the manager with ConnectError.
    QVERIFY(!manager.device());
    QCOMPARE(manager.unconfirmed(), qint64(0));
    QVERIFY(request->isFinished());
    QCOMPARE(request->error(), int(CIORequest::ConnectError));
    QCOMPARE(manager.error(), int(CIORequest::ConnectError));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(device.isNull());
}

void TestCIOManager::writeAfterConfirmation()
{
    LinePeer peer(true);
    QVERIFY(peer.open());

    TestManager manager;
    auto *request = new ProbeRequest(peer.text());
    request->want = 1 << 20;
    manager.enqueue(request);
    QVERIFY(manager.exec());
    QVERIFY(request->isRunning());

    // A full 8192-byte block fills the backlog in one write.
    const QByteArray block(8192, 'x');
    QCOMPARE(manager.write(block), qint64(8192));
    QTRY_COMPARE(peer.received().size(), 8192);
    // Once the event loop has carried the bytes out, the count falls back to 0, so a second full
    // block fits.
    QTRY_COMPARE(manager.unconfirmed(), qint64(0));
    QCOMPARE(manager.write(block), qint64(8192));
    QVERIFY(request->isRunning());
    QTRY_COMPARE(peer.received().size(), 2 * 8192);
}

void TestCIOManager::writeWithoutDevice()
{
    TestManager manager;
    // With no device, write returns -1 and leaves the manager untouched: it does not finish.
    QCOMPARE(manager.write("abc"), qint64(-1));
    QVERIFY(!manager.device());
    QVERIFY(!manager.isFinished());
}

void TestCIOManager::hangUp_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QRegularExpression>("line");
    // The expected debug line differs by line type: a TCP remote close, or any QSerialPort error
    // name for the pty.
    QTest::newRow("tcp peer closes") << false
                                     << QRegularExpression(QStringLiteral(
                                            "^CIOManager::socketError QAbstractSocket::RemoteHostClosedError$"));
    QTest::newRow("pty master closed") << true
                                       << QRegularExpression(
                                              QStringLiteral("^CIOManager::serialError QSerialPort::\\w+$"));
}

void TestCIOManager::hangUp()
{
    QFETCH(bool, serial);
    QFETCH(QRegularExpression, line);
    LinePeer peer(serial);
    QVERIFY(peer.open());

    TestManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError);
    auto *request = new ProbeRequest(peer.text());
    // Waits for 100 bytes that never come, so only the hang-up can end the request.
    request->want = 100;
    manager.enqueue(request);
    manager.exec();
    QTRY_VERIFY(request->ranOn);
    QVERIFY(request->isRunning());
    QPointer<QIODevice> device = manager.device();

    QTest::ignoreMessage(QtDebugMsg, line);
    peer.hangUp();
    QTRY_VERIFY(request->isFinished());
    QCOMPARE(request->error(), int(CIORequest::ConnectError));
    QVERIFY(!request->errorString().isEmpty());
    QCOMPARE(manager.error(), int(CIORequest::ConnectError));
    QVERIFY(!manager.device());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(device.isNull());

    // A closed pty master cannot be reopened, so only TCP checks the reconnect.
    if (serial)
        return;
    // the next request opens the line again
    manager.clear();
    auto *next = new ProbeRequest(peer.text());
    manager.enqueue(next);
    manager.exec();
    QTRY_VERIFY(next->isFinished());
    QCOMPARE(next->error(), int(CIORequest::NoError));
    QVERIFY(next->ranOn);
    // A second accepted connection proves the line was opened again rather than reused.
    QCOMPARE(peer.connections(), 2);
}

void TestCIOManager::partialRead_data()
{
    QTest::addColumn<int>("firstResult");
    QTest::addColumn<int>("want");
    QTest::addColumn<QByteArray>("secondOffer");
    // The rows pair the scripted first result with the byte count that makes the request finish on
    // the second offer: 4 for "abcd", 2 for "cd".
    QTest::newRow("0 keeps the bytes") << 0 << 4 << QByteArray("abcd");
    QTest::newRow("negative drops them") << -1 << 2 << QByteArray("cd");
}

void TestCIOManager::partialRead()
{
    QFETCH(int, firstResult);
    QFETCH(int, want);
    QFETCH(QByteArray, secondOffer);
    LinePeer peer(false);
    QVERIFY(peer.open());

    TestManager manager;
    auto *request = new ProbeRequest(peer.text());
    request->want = want;
    request->results = {firstResult};
    manager.enqueue(request);
    manager.exec();
    QTRY_VERIFY(request->ranOn);

    QVERIFY(peer.send("ab"));
    QTRY_COMPARE(request->offered.count(), 1);
    QCOMPARE(request->offered.at(0), QByteArray("ab"));
    QVERIFY(peer.send("cd"));
    QTRY_VERIFY(request->isFinished());
    QCOMPARE(request->offered, (QList<QByteArray>{"ab", secondOffer}));
    // Whatever the second offer consumed, the device is left empty.
    QCOMPARE(manager.device()->bytesAvailable(), qint64(0));
}

void TestCIOManager::managerConnectionAndDelayedClose()
{
    LinePeer peer(false);
    QVERIFY(peer.open());

    TestManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError | CIORequestQueue::CloseOnFinish |
                            CIORequestQueue::ManagerConn);
    // Pins the numeric value of the three combined flags.
    QCOMPARE(int(manager.queueOptions()), 0x61);
    manager.setCloseTimeout(300);
    // ManagerConn makes requests without their own connection use this one.
    manager.setConnection(peer.text(3));
    QSignalSpy finished(&manager, &CIORequest::finished);

    auto *request = new ProbeRequest;
    request->send = "hello";
    manager.enqueue(request);
    manager.exec();
    // The connect is asynchronous, so this waits for the first run to end.
    QVERIFY(finished.wait());
    QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::NoError));
    QCOMPARE(request->connection(), peer.text(3));
    QVERIFY(request->ranOn);

    // a command within the close timeout reuses the device
    QPointer<QIODevice> device = manager.device();
    QVERIFY(device);
    QCOMPARE(device, request->ranOn);
    manager.clear();
    auto *next = new ProbeRequest;
    manager.enqueue(next);
    manager.exec();
    // The device is still open, so the second run finishes inside exec without a new connect.
    QCOMPARE(finished.count(), 2);
    QCOMPARE(next->ranOn, device);
    QTRY_COMPARE(peer.received(), QByteArray("hello"));

    // After the 300 ms close timeout, CloseOnFinish releases the device.
    QTRY_VERIFY(!manager.device());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(device.isNull());
}

// exec() on a running manager ends that run, which starts the close timer; the new run keeps its device
void TestCIOManager::restartKeepsDevice()
{
    // The test uses a QBuffer with IgnoreDevice, so no line is ever opened, and a 50 ms close
    // timeout that is far shorter than the 400 ms delay.
    TestManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError | CIORequestQueue::CloseOnFinish |
                            CIORequestQueue::IgnoreDevice);
    manager.setCloseTimeout(50);
    auto *buffer = new QBuffer;
    QVERIFY(buffer->open(QIODevice::ReadWrite));
    manager.setDevice(buffer);
    auto *delay = new CIODelayRequest;
    delay->setTimeout(400);
    manager.enqueue(delay);
    QSignalSpy finished(&manager, &CIORequest::finished);

    QVERIFY(manager.exec());
    // The second exec ends the first run with ResetError and starts a new one at once.
    QVERIFY(manager.exec());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::ResetError));
    // 200 ms is well past the 50 ms close timeout that the reset run started, yet the buffer must
    // still be held.
    QTest::qWait(200);
    QCOMPARE(manager.device(), buffer);
    QVERIFY(manager.isRunning());
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(1).at(0).toInt(), int(CIORequest::NoError));
    // The delay finishes after about 400 ms; only then does the close timer release the buffer.
    QTRY_VERIFY(!manager.device());
}

void TestCIOManager::clearDuringConnect()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));

    TestManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError);
    // a host name is looked up asynchronously, so the connect is still under way below
    auto *request = new ProbeRequest(QStringLiteral("tcp://localhost:%1").arg(server.serverPort()));
    QSignalSpy requestFinished(request, &CIORequest::finished);
    QSignalSpy managerFinished(&manager, &CIORequest::finished);
    manager.enqueue(request);
    QVERIFY(manager.exec());
    // The socket is a child of the manager while the connect is pending.
    const QList<QTcpSocket *> sockets = manager.findChildren<QTcpSocket *>();
    QCOMPARE(sockets.count(), 1);
    QPointer<QTcpSocket> socket = sockets.first();
    QVERIFY(manager.connector()->isRunning());

    // clear finishes both the request and the manager with ResetError synchronously and drops the
    // pending socket.
    manager.clear();
    QCOMPARE(requestFinished.count(), 1);
    QCOMPARE(requestFinished.at(0).at(0).toInt(), int(CIORequest::ResetError));
    QCOMPARE(managerFinished.count(), 1);
    QCOMPARE(managerFinished.at(0).at(0).toInt(), int(CIORequest::ResetError));
    QCOMPARE(request->runs, 0);
    QVERIFY(!manager.device());
    QCOMPARE(manager.requestCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(socket.isNull());
}

void TestCIOManager::clearFromConnectSignals_data()
{
    QTest::addColumn<bool>("fromConnection");
    QTest::newRow("the request takes the manager's connection") << true;
    QTest::newRow("the connect names its host") << false;
}

// A receiver of what the manager emits on its way to the line clears it: no socket goes out for the
// cleared request.
void TestCIOManager::clearFromConnectSignals()
{
    QFETCH(bool, fromConnection);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    TestManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError | CIORequestQueue::ManagerConn);
    // an address, not a name: the socket would connect at once, without a look-up
    manager.setConnection(QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()));
    auto *request = new ProbeRequest;
    QSignalSpy requestFinished(request, &CIORequest::finished);
    // The first variant clears when the request takes over the manager's connection; the second
    // clears on the description the manager sets just before connecting.
    if (fromConnection)
        connect(request, &CIORequest::connectionChanged, &manager, &CIOManager::clear);
    else
        connect(&manager, &CIORequest::descriptionChanged, this, [&manager](const QString &text) {
            if (text.startsWith(QStringLiteral("Подключение к")))
                manager.clear();
        });
    manager.enqueue(request);
    manager.exec();
    QCOMPARE(requestFinished.count(), 1);
    QCOMPARE(requestFinished.at(0).at(0).toInt(), int(CIORequest::ResetError));
    QVERIFY(!manager.isRunning());
    QVERIFY(!manager.connector()->isRunning());
    // Nothing connects within 300 ms, which shows that no socket was opened after the clear.
    QVERIFY(!server.waitForNewConnection(300));
    QCOMPARE(request->runs, 0);
}

void TestCIOManager::noDevice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("ignore device") << QStringLiteral("ignore");
    QTest::newRow("delay request") << QStringLiteral("delay");
    QTest::newRow("nested queue") << QStringLiteral("queue");
}

void TestCIOManager::noDevice()
{
    QFETCH(QString, kind);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString conn = QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort());

    TestManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError | CIORequestQueue::ManagerConn);
    manager.setConnection(conn);
    CIORequest *request = nullptr;
    CIORequestQueue *nested = nullptr;
    // Three ways a run needs no line: the IgnoreDevice option, a delay request, and a nested queue
    // that holds only a delay.
    if (kind == QLatin1String("ignore")) {
        manager.setQueueOptions(manager.queueOptions() | CIORequestQueue::IgnoreDevice);
        request = new ProbeRequest(conn);
    } else if (kind == QLatin1String("delay")) {
        request = new CIODelayRequest;
        request->setTimeout(0);
        request->setConnection(conn);
    } else {
        nested = new CIORequestQueue;
        auto *delay = new CIODelayRequest;
        delay->setTimeout(0);
        nested->enqueue(delay);
        request = nested;
    }
    manager.enqueue(request);
    QSignalSpy finished(&manager, &CIORequest::finished);
    QVERIFY(manager.exec());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::NoError));
    QCOMPARE(request->error(), int(CIORequest::NoError));
    // The nested queue is given this manager as its manager.
    if (nested)
        QCOMPARE(nested->manager(), &manager);

    // The connect request never even got a connection text, and no device was created as a child.
    QVERIFY(!manager.device());
    QVERIFY(manager.connector()->connection().isEmpty());
    QVERIFY(manager.findChildren<QIODevice *>().isEmpty());
    QVERIFY(!server.hasPendingConnections());
}

void TestCIOManager::execOnEnqueue()
{
    TestManager manager;
    // ExecOnEnqueue with IgnoreDevice: each enqueue on an idle manager runs the whole list
    // synchronously.
    manager.setQueueOptions(CIORequestQueue::ExecOnEnqueue | CIORequestQueue::IgnoreDevice);
    auto *first = new ProbeRequest;
    manager.enqueue(first);
    QCOMPARE(first->runs, 1);
    QVERIFY(manager.isFinished());

    // an idle manager runs the whole list again
    auto *second = new ProbeRequest;
    manager.enqueue(second);
    // Re-running the list starts first again, so its run count tracks how many times the list was
    // run.
    QCOMPARE(first->runs, 2);
    QCOMPARE(second->runs, 1);

    auto *waiting = new ProbeRequest;
    waiting->want = 1;
    manager.enqueue(waiting);
    QCOMPARE(first->runs, 3);
    QVERIFY(waiting->isRunning());
    QVERIFY(manager.isRunning());

    // a running manager is not restarted
    auto *last = new ProbeRequest;
    manager.enqueue(last);
    QCOMPARE(first->runs, 3);
    QCOMPARE(last->runs, 0);
    QVERIFY(waiting->isRunning());
}

void TestCIOManager::deviceHandOver()
{
    TestManager manager;
    auto *buffer = new QBuffer;
    buffer->setData("junk");
    QVERIFY(buffer->open(QIODevice::ReadWrite));
    // This spy is connected before the hand-over; a receiver from before the hand-over must no
    // longer fire.
    QSignalSpy foreign(buffer, &QIODevice::readyRead);

    manager.setDevice(buffer);
    QCOMPARE(manager.device(), buffer);
    QCOMPARE(buffer->parent(), &manager);
    // buffered input is dropped, and the device's old receivers are gone
    QCOMPARE(buffer->bytesAvailable(), qint64(0));
    // Emitting readyRead by hand would reach the spy if the old connections had survived.
    emit buffer->readyRead();
    QCOMPARE(foreign.count(), 0);

    // a device that closes on its own says so
    QTest::ignoreMessage(QtDebugMsg, "CIOManager::deviceAboutToClose \"\"");
    buffer->close();

    QPointer<QBuffer> first = buffer;
    auto *second = new QBuffer;
    QVERIFY(second->open(QIODevice::ReadWrite));
    QPointer<QBuffer> secondGuard = second;
    // Replacing the device schedules the first one for deferred deletion.
    manager.setDevice(second);
    QCOMPARE(manager.device(), second);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());

    // Setting the current device again keeps it as it is.
    manager.setDevice(second);
    QCOMPARE(manager.device(), second);
    // Passing nullptr releases the device and schedules it for deletion.
    manager.setDevice(nullptr);
    QVERIFY(!manager.device());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(secondGuard.isNull());
}

void TestCIOManager::delayRequest_data()
{
    QTest::addColumn<int>("timeout");
    QTest::newRow("0") << 0;
    QTest::newRow("negative") << -5;
    QTest::newRow("30 ms") << 30;
}

void TestCIOManager::delayRequest()
{
    QFETCH(int, timeout);
    CIODelayRequest request;
    request.setTimeout(timeout);
    QSignalSpy finished(&request, &CIORequest::finished);
    QVERIFY(request.exec());
    // Zero and negative timeouts finish inside exec; 30 ms finishes later through the event loop.
    QCOMPARE(finished.count(), timeout > 0 ? 0 : 1);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::NoError));
}

// A reply that arrives while a receiver of the previous request's finished is at work must not be lost.
void TestCIOManager::udpRepliesWhileReceiverBusy()
{
    EmulatorThread peer;
    // Binding has to happen in the emulator's thread, so it goes through call.
    QVERIFY(peer.call([&] { return peer.emulator->bindUdp(); }));
    const QString conn = peer.call([&] { return peer.emulator->udpConnectionText(1); });

    TestManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError | CIORequestQueue::CloseOnFinish |
                            CIORequestQueue::ManagerConn);
    manager.setConnection(conn);
    // 300 requests with 200-byte payloads, and each finished signal blocks for 5 ms, about 1.5 s
    // of busy receiver in total.
    const int n = 300;
    QList<CVoranIORequestV9 *> requests;
    for (int i = 0; i < n; ++i) {
        auto *request = new CVoranIORequestV9;
        request->pack.command = 'x';
        request->pack.subcommand = '!';
        request->payload = QByteArray(200, char(i));
        // a lost reply ends the run at its first time-out
        request->setRepeatLimit(1);
        manager.enqueue(request);
        // what a GUI update costs
        connect(request, &CIORequest::finished, this, [] { QThread::msleep(5); });
        requests << request;
    }
    QSignalSpy finished(&manager, &CIORequest::finished);
    manager.exec();
    // Generous timeout for 300 UDP round trips with receivers blocking along the way.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 60000);
    QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::NoError));
    for (CVoranIORequestV9 *request : qAsConst(requests)) {
        QCOMPARE(request->error(), int(CIORequest::NoError));
        QCOMPARE(request->repeatCount(), 0);
    }
    // The emulator counted exactly one request per queued request, so none was resent.
    QCOMPARE(peer.call([&] { return peer.emulator->requestCount(); }), n);
}

void TestCIOManager::restartFromFinished_data()
{
    // The second row adds ClearOnFinish to CloseOnFinish.
    QTest::addColumn<bool>("clearOnFinish");
    QTest::newRow("close on finish") << false;
    QTest::newRow("clear on finish") << true;
}

// A receiver of the manager's finished starts the next run: what ends the old run must spare it.
void TestCIOManager::restartFromFinished()
{
    QFETCH(bool, clearOnFinish);
    LinePeer peer(true);
    QVERIFY(peer.open());

    TestManager manager;
    CIORequestQueue::Options options = CIORequestQueue::StopOnError | CIORequestQueue::CloseOnFinish;
    if (clearOnFinish)
        options |= CIORequestQueue::ClearOnFinish;
    manager.setQueueOptions(options);
    // The 50 ms close timeout of the ending run would fire during the 200 ms wait below.
    manager.setCloseTimeout(50);
    QSignalSpy finished(&manager, &CIORequest::finished);
    auto *next = new ProbeRequest(peer.text());
    next->want = 3;
    QSignalSpy nextFinished(next, &CIORequest::finished);
    // Acts only on the first finish; the second finish belongs to the run started here.
    connect(&manager, &CIORequest::finished, this, [&] {
        if (finished.count() > 1)
            return;
        manager.clear();
        manager.enqueue(next);
        manager.exec();
    });
    manager.enqueue(new ProbeRequest(peer.text()));
    manager.exec();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(nextFinished.count(), 0);
    QVERIFY(next->isRunning());
    // Waiting past the close timeout shows the old run's timer did not close the new run's device.
    QTest::qWait(200);
    QVERIFY(next->isRunning());
    QVERIFY(manager.device());
    QCOMPARE(manager.device(), next->ranOn.data());

    QVERIFY(peer.send("abc"));
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.at(1).at(0).toInt(), int(CIORequest::NoError));
    QCOMPARE(nextFinished.count(), 1);
    QCOMPARE(nextFinished.at(0).at(0).toInt(), int(CIORequest::NoError));
    QTRY_VERIFY(!manager.device());
}

void TestCIOManager::restartFromDescription_data()
{
    QTest::addColumn<bool>("udp");
    QTest::newRow("tcp") << false;
    QTest::newRow("udp") << true;
}

// A receiver of the description starts the run again as the second request is about to go out: the
// new run sends every request once, and each gets its own reply.
void TestCIOManager::restartFromDescription()
{
    QFETCH(bool, udp);
    ControllerEmulator emulator;
    // The test runs over TCP or UDP, and the emulator answers every request with "ok".
    QVERIFY(udp ? emulator.bindUdp() : emulator.listenTcp());
    emulator.setDefaultAction(ControllerEmulator::Action::answer("ok"));
    TestManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError | CIORequestQueue::CloseOnFinish |
                            CIORequestQueue::ManagerConn);
    manager.setConnection(udp ? emulator.udpConnectionText(1) : emulator.tcpConnectionText(1));
    QList<CVoranIORequestV9 *> requests;
    for (char command : {'A', 'B', 'C'}) {
        auto *request = new CVoranIORequestV9;
        request->pack.command = command;
        request->pack.subcommand = '1';
        // Descriptions are single letters, so the handler can spot the moment B is about to go
        // out.
        request->setDescription(QString(QLatin1Char(command)));
        manager.enqueue(request);
        requests << request;
    }
    bool restarted = false;
    connect(&manager, &CIORequest::descriptionChanged, this, [&](const QString &text) {
        // std::exchange lets the restart happen only once, from inside the description signal.
        if (text == QLatin1String("B") && !std::exchange(restarted, true))
            manager.exec();
    });
    QSignalSpy finished(&manager, &CIORequest::finished);
    manager.exec();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);
    // The interrupted run ends with ResetError, and the restarted run ends without error.
    QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::ResetError));
    QCOMPARE(finished.at(1).at(0).toInt(), int(CIORequest::NoError));
    QByteArray sent;
    for (const ControllerEmulator::Request &request : emulator.requests())
        sent += request.command;
    // "AABC": A went out in the first run, which was reset as B's description was set; the new run
    // then sent A, B and C once each.
    QCOMPARE(sent, QByteArray("AABC"));
    for (CVoranIORequestV9 *request : qAsConst(requests)) {
        QCOMPARE(request->error(), int(CIORequest::NoError));
        QCOMPARE(request->reply.command, request->pack.command);
        QCOMPARE(request->repeatCount(), 0);
    }
}

VR_TEST_MAIN_CORE(TestCIOManager)
#include "tst_ciomanager.moc"
