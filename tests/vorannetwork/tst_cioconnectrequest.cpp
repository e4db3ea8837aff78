/*
 * Tests CIOConnectRequest, which opens the device named by a connection text and reports through
 * finished and descriptionChanged. The TCP and UDP cases use loopback servers or ports just freed
 * by a probe, and the serial cases use a pseudo-terminal pair. For sockets, exec starts an attempt
 * whose outcome arrives later through finished; a serial port is opened and reported inside exec.
 * The request keeps the device as its child, and reset, close or another exec drop it by deferred
 * deletion, which the tests flush before checking a QPointer.
 */
#include "cioconnectrequest.h"
#include "ptypair.h"
#include "vrtestmain.h"

#include <QPointer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

class TestCIOConnectRequest : public QObject
{
    Q_OBJECT

private slots:
    void initialValues();
    void tcpListeningPeer();
    void tcpRefusedPort();
    void invalidText_data();
    void invalidText();
    void udpPeer_data();
    void udpPeer();
    void serialPort_data();
    void serialPort();
    void missingSerialPort();
    void interruptedConnect_data();
    void interruptedConnect();
    void closeWithoutDevice();
};

// Builds the exact debug line the request logs on each socket state change. QDebug's nospace form
// of the enum makes the text match what ignoreMessage expects.
static QString stateLine(QAbstractSocket::SocketState state)
{
    QString text;
    QDebug(&text).nospace() << state;
    return QStringLiteral("CIOConnectRequest::socketStateChanged socketState = ") + text;
}

void TestCIOConnectRequest::initialValues()
{
    // A new request has a 10000 ms timeout, a progress range of 0 to 0, and no device until exec.
    CIOConnectRequest request;
    QCOMPARE(request.description(), QStringLiteral("Подключение..."));
    QCOMPARE(request.timeout(), 10000);
    QCOMPARE(request.progressMin(), 0);
    QCOMPARE(request.progressMax(), 0);
    QVERIFY(!request.device());
}

void TestCIOConnectRequest::tcpListeningPeer()
{
    // The server never accepts, and the connection still completes. The system finishes the TCP
    // handshake for a listening socket, which is enough for ConnectedState.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString port = QString::number(server.serverPort());

    CIOConnectRequest request;
    request.setConnection(QStringLiteral("tcp://127.0.0.1:") + port);
    QSignalSpy descriptions(&request, &CIORequest::descriptionChanged);
    QSignalSpy finished(&request, &CIORequest::finished);
    QVERIFY(descriptions.isValid());
    QVERIFY(finished.isValid());

    // Each ignored line must be logged, or the test fails, so these also require the host lookup,
    // connecting and connected states to be reported.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(stateLine(QAbstractSocket::HostLookupState)));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(stateLine(QAbstractSocket::ConnectingState)));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(stateLine(QAbstractSocket::ConnectedState)));
    QVERIFY(request.exec());
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::NoError));

    // Exactly two descriptions appear: one naming host and port when the attempt starts, and one
    // when it connects.
    QCOMPARE(descriptions.count(), 2);
    QCOMPARE(descriptions.at(0).at(0).toString(), QStringLiteral("Подключение к 127.0.0.1:%1...").arg(port));
    QCOMPARE(descriptions.at(1).at(0).toString(), QStringLiteral("Соединение установлено с 127.0.0.1:%1").arg(port));

    auto *socket = qobject_cast<QTcpSocket *>(request.device());
    QVERIFY(socket);
    QCOMPARE(socket->parent(), &request);
    QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    QVERIFY(socket->isOpen());

    // a reset drops the device but keeps the last description
    QPointer<QIODevice> dropped = socket;
    // reset schedules the socket for deletion instead of deleting it, so the QPointer goes null
    // only once deferred deletes are delivered below.
    request.reset();
    QVERIFY(!request.device());
    QCOMPARE(request.description(), QStringLiteral("Соединение установлено с 127.0.0.1:%1").arg(port));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dropped.isNull());
}

void TestCIOConnectRequest::tcpRefusedPort()
{
    // A port just released by a listening probe is taken to have no listener, so the connect is
    // refused.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }

    CIOConnectRequest request;
    request.setConnection(QStringLiteral("tcp://127.0.0.1:%1").arg(port));
    QSignalSpy finished(&request, &CIORequest::finished);
    QVERIFY(request.exec());
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::ConnectError));

    // After a failed connect the socket stays available from device(), which lets the test build
    // the expected message from its errorString.
    auto *socket = qobject_cast<QAbstractSocket *>(request.device());
    QVERIFY(socket);
    QVERIFY(!socket->errorString().isEmpty());
    // the port asked for, not the peer port 0 of a socket that never connected
    QCOMPARE(request.errorString(), QStringLiteral("Невозможно установить соединение с 127.0.0.1:%1. %2")
                                        .arg(QString::number(port), socket->errorString()));
}

void TestCIOConnectRequest::invalidText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral(" \t ");
}

void TestCIOConnectRequest::invalidText()
{
    QFETCH(QString, text);
    CIOConnectRequest request;
    // Shortened so that QTRY waits only briefly for the timeout that ends this request.
    request.setTimeout(50);
    request.setConnection(text);
    QSignalSpy finished(&request, &CIORequest::finished);

    // Blank text makes exec return false without emitting finished or creating any device.
    // finished arrives only later, from the timeout, with TimeoutError and an empty error string.
    QVERIFY(!request.exec());
    QCOMPARE(finished.count(), 0);
    QVERIFY(!request.device());
    QVERIFY(request.findChildren<QIODevice *>().isEmpty());

    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::TimeoutError));
    QVERIFY(request.errorString().isEmpty());
}

void TestCIOConnectRequest::udpPeer_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("bindsRemotePort");
    QTest::newRow("another address") << QStringLiteral("127.0.0.2") << true;
    // bound there, the socket would read back its own datagrams
    QTest::newRow("its own address") << QStringLiteral("127.0.0.1") << false;
}

void TestCIOConnectRequest::udpPeer()
{
    QFETCH(QString, host);
    QFETCH(bool, bindsRemotePort);
    // a local peer would hold the very port the request binds to, so the remote end stays silent
    quint16 port = 0;
    {
        // Binding to port 0 lets the system pick a free port, which is released when the probe
        // leaves scope and then used as the remote port.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QHostAddress::Any), 0));
        port = probe.localPort();
    }

    CIOConnectRequest request;
    request.setConnection(QStringLiteral("udp://%1:%2").arg(host).arg(port));
    QSignalSpy descriptions(&request, &CIORequest::descriptionChanged);
    QSignalSpy finished(&request, &CIORequest::finished);
    // UDP has no handshake, so success here means only that the socket was connected to the peer
    // address; nothing ever answers.
    QVERIFY(request.exec());
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::NoError));
    QCOMPARE(descriptions.count(), 2);
    QCOMPARE(descriptions.at(0).at(0).toString(), QStringLiteral("Подключение к %1:%2...").arg(host).arg(port));
    QCOMPARE(descriptions.at(1).at(0).toString(), QStringLiteral("Соединение установлено с %1:%2").arg(host).arg(port));

    auto *socket = qobject_cast<QUdpSocket *>(request.device());
    QVERIFY(socket);
    QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    // controllers answer to the port they were sent from
    QCOMPARE(socket->localPort() == port, bindsRemotePort);
    // The remote port is the one requested, whichever local port was bound.
    QCOMPARE(socket->peerPort(), port);
}

void TestCIOConnectRequest::serialPort_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("rate");
    QTest::newRow("9600") << QString() << 9600;
    QTest::newRow("address, 115200") << QStringLiteral("7@") << 115200;
}

void TestCIOConnectRequest::serialPort()
{
    QFETCH(QString, prefix);
    QFETCH(int, rate);
    PtyPair pty;
    QVERIFY(pty.open());

    CIOConnectRequest request;
    // The text combines the optional target prefix, the slave's device path and the rate, for
    // example 7@<slave path>:115200.
    request.setConnection(QStringLiteral("%1%2:%3").arg(prefix, pty.slavePath(), QString::number(rate)));
    QSignalSpy finished(&request, &CIORequest::finished);
    QVERIFY(request.exec());
    // the port opens synchronously
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::NoError));

    auto *port = qobject_cast<QSerialPort *>(request.device());
    QVERIFY(port);
    QVERIFY(port->isOpen());
    QCOMPARE(port->openMode(), QIODevice::ReadWrite);
    QCOMPARE(request.description(), QStringLiteral("Порт %1 открыт.").arg(port->portName()));
    // portName holds only the last part of the path, so the check is a suffix match.
    QVERIFY(pty.slavePath().endsWith(port->portName()));
    QCOMPARE(port->baudRate(), rate);
    QCOMPARE(port->dataBits(), QSerialPort::Data8);
    QCOMPARE(port->parity(), QSerialPort::NoParity);
    QCOMPARE(port->stopBits(), QSerialPort::OneStop);
    QCOMPARE(port->flowControl(), QSerialPort::NoFlowControl);
}

void TestCIOConnectRequest::missingSerialPort()
{
    CIOConnectRequest request;
    // A device that does not exist, so opening fails inside exec and finished is emitted before
    // exec returns.
    request.setConnection(QStringLiteral("/dev/ttyVrMissing0:9600"));
    QSignalSpy finished(&request, &CIORequest::finished);
    QVERIFY(!request.exec());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::ConnectError));

    // the unopened port stays for the manager to take
    auto *port = qobject_cast<QSerialPort *>(request.device());
    QVERIFY(port);
    QVERIFY(!port->isOpen());
    QVERIFY(!port->errorString().isEmpty());
    // The message names the port by portName, without its directory, and then the port's own error
    // text.
    QCOMPARE(request.errorString(),
             QStringLiteral("Невозможно открыть порт ttyVrMissing0. %1").arg(port->errorString()));
}

void TestCIOConnectRequest::interruptedConnect_data()
{
    QTest::addColumn<bool>("again");
    QTest::newRow("reset") << false;
    QTest::newRow("exec again") << true;
}

void TestCIOConnectRequest::interruptedConnect()
{
    // A second exec or a reset while the connect is still pending ends that attempt at once with
    // ResetError. exec then starts a fresh attempt that later succeeds, while reset leaves no
    // device and emits nothing more.
    QFETCH(bool, again);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));

    CIOConnectRequest request;
    // a host name is looked up asynchronously, so the attempt is still under way below
    request.setConnection(QStringLiteral("tcp://localhost:%1").arg(server.serverPort()));
    QSignalSpy finished(&request, &CIORequest::finished);
    QVERIFY(request.exec());
    QPointer<QIODevice> first = request.device();
    QVERIFY(first);
    QCOMPARE(finished.count(), 0);

    if (again)
        request.exec();
    else
        request.reset();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(CIORequest::ResetError));
    // A new exec installs a new socket and reset leaves none, so in both cases the device differs
    // from the first.
    QVERIFY(request.device() != first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());

    if (again) {
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finished.at(1).at(0).toInt(), int(CIORequest::NoError));
    } else {
        QVERIFY(!request.device());
        // The 50 ms wait shows that the dropped attempt does not emit a late finished.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
    }
}

void TestCIOConnectRequest::closeWithoutDevice()
{
    // close is allowed with no device and may be repeated; after a connection it drops the socket
    // by deferred deletion, as reset does.
    CIOConnectRequest request;
    request.close();
    request.close();
    QVERIFY(!request.device());

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    request.setConnection(QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()));
    QSignalSpy finished(&request, &CIORequest::finished);
    QVERIFY(request.exec());
    QTRY_COMPARE(finished.count(), 1);
    QPointer<QIODevice> socket = request.device();
    request.close();
    request.close();
    QVERIFY(!request.device());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(socket.isNull());
}

VR_TEST_MAIN_CORE(TestCIOConnectRequest)
#include "tst_cioconnectrequest.moc"
