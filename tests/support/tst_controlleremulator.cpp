/*
 * Tests the controller emulator and the pseudo-terminal pair with QtTest, covering the frame
 * builders, request decoding, scripted replies and the TCP, UDP and serial links. Each test builds
 * its own emulator, opens one link and connects a real client socket or QSerialPort to it. A
 * Collector gathers whatever that client receives, and QTRY macros or signal spies wait for the
 * event loop to deliver it. Scripted actions are queued with enqueue and used one per request that
 * expects a reply. When the queue is empty the default action answers, and the tests check what it
 * sent through replies, requestCount, sentChunks and receivedChunks.
 */
#include "controlleremulator.h"
#include "ptypair.h"
#include "vrtestmain.h"

#include <QLockFile>
#include <QNetworkDatagram>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QUdpSocket>

using Action = ControllerEmulator::Action;

namespace {

// Lets expected frames be written as hex text so they can be compared against builder output.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Collects everything a client device receives.
struct Collector
{
    // The readyRead connection uses the device as its context object and captures this, so the
    // received bytes pile up in this Collector until it is destroyed.
    explicit Collector(QIODevice *device)
        : connection(
              QObject::connect(device, &QIODevice::readyRead, device, [this, device] { bytes += device->readAll(); }))
    {
    }
    // Disconnecting is needed because the lambda points at this Collector; without it a later
    // readyRead would append to freed memory. In every test the Collector is declared after its
    // device, so it is destroyed first.
    ~Collector() { QObject::disconnect(connection); }
    QMetaObject::Connection connection;
    QByteArray bytes;
};

} // namespace

// The test controller that the link and protocol tests talk to.
class TestControllerEmulator : public QObject
{
    Q_OBJECT

private slots:
    void builders_data();
    void builders();
    void decodes_data();
    void decodes();
    void answers_data();
    void answers();
    void scriptQueueThenDefault();
    void tcpHangUp();
    void lateBytes();
    void udpReplyToSender();
    void serialPort_data();
    void serialPort();
    void serialHangUp();
    void ptyWithoutKeptSlave();
    void ptySkipsLockedNumber();
    void nonLoopbackRefused();

private:
    bool connectTcp(QTcpSocket *socket, ControllerEmulator *emulator);
};

// Connects to whatever loopback address and port the emulator actually listens on, waiting at most
// 5 seconds.
bool TestControllerEmulator::connectTcp(QTcpSocket *socket, ControllerEmulator *emulator)
{
    socket->connectToHost(emulator->tcpAddress(), emulator->tcpPort());
    return socket->waitForConnected(5000);
}

// Each row pairs a builder's output with a fixed byte string. The crc8 rows wrap the single
// checksum byte in a one-byte array so every row fits the same QByteArray column. A trailing true
// asks the builder for a deliberately wrong check value.
void TestControllerEmulator::builders_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("crc8 digits") << QByteArray(1, char(ControllerEmulator::crc8("123456789"))) << hex("08");
    QTest::newRow("crc8 abc") << QByteArray(1, char(ControllerEmulator::crc8("abc"))) << hex("1d");
    QTest::newRow("crc8 empty") << QByteArray(1, char(ControllerEmulator::crc8(QByteArray()))) << hex("00");
    QTest::newRow("v9 payload") << ControllerEmulator::v9Frame(1, 'T', '1', "AB") << hex("ffffb3d00154314142b4");
    QTest::newRow("v9 no payload") << ControllerEmulator::v9Frame(1, 'V', '?') << hex("ffffb30001563fb4");
    QTest::newRow("v9 escaped address") << ControllerEmulator::v9Frame(0xB3, 'V', '?') << hex("ffffb300b201563fb4");
    QTest::newRow("v9 escaped payload") << ControllerEmulator::v9Frame(5, 'x', '!', hex("b200b4"))
                                        << hex("ffffb3c0057821b20000b202b4");
    QTest::newRow("v9 bad crc") << ControllerEmulator::v9Frame(1, 'T', '1', "AB", true) << hex("ffffb38a0154314142b4");
    QTest::newRow("v7 payload") << ControllerEmulator::v7Frame(1, 'T', '1', "AB")
                                << hex("ffffff0230314646543141420346350d");
    QTest::newRow("v7 no address") << ControllerEmulator::v7Frame(0xFF, 'V', '?')
                                   << hex("ffffff0246464646563f0341440d");
    QTest::newRow("v7 reply") << ControllerEmulator::v7Frame(1, 'T', '0', "OK")
                              << hex("ffffff023031464654304f4b0330420d");
    QTest::newRow("v7 bad checksum") << ControllerEmulator::v7Frame(1, 'T', '0', "OK", true)
                                     << hex("ffffff023031464654304f4b0335310d");
}

void TestControllerEmulator::builders()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    // Comparing space-separated hex text makes a failure print readable bytes instead of raw
    // binary.
    QCOMPARE(built.toHex(' '), expected.toHex(' '));
}

// A pieceSize of 0 sends the whole input in one write; any other value sends it in pieces of that
// many bytes. The protocol column is 9 or 7, and valid is the emulator's verdict on the frame's
// check value and format.
void TestControllerEmulator::decodes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("commandAndSub");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("valid");

    const QByteArray v9 = hex("ffffb3d00154314142b4");
    const QByteArray v7 = hex("ffffff0230314646543141420346350d");
    QTest::newRow("v9") << v9 << 0 << 9 << 1 << QByteArray("T1") << QByteArray("AB") << true;
    QTest::newRow("v9 byte by byte") << v9 << 1 << 9 << 1 << QByteArray("T1") << QByteArray("AB") << true;
    QTest::newRow("v9 after noise") << hex("00b4ffb302") + v9 << 0 << 9 << 1 << QByteArray("T1") << QByteArray("AB")
                                    << true;
    QTest::newRow("v9 escapes") << hex("ffffb3c0057821b20000b202b4") << 0 << 9 << 5 << QByteArray("x!") << hex("b200b4")
                                << true;
    QTest::newRow("v9 escaped address") << hex("ffffb300b201563fb4") << 0 << 9 << 0xB3 << QByteArray("V?")
                                        << QByteArray() << true;
    QTest::newRow("v9 bad crc") << hex("ffffb38a0154314142b4") << 0 << 9 << 1 << QByteArray("T1") << QByteArray("AB")
                                << false;
    QTest::newRow("v9 crc on empty payload")
        << hex("ffffb31101563fb4") << 0 << 9 << 1 << QByteArray("V?") << QByteArray() << false;
    QTest::newRow("v9 unescaped start byte")
        << hex("ffffb300b3563fb4") << 0 << 9 << 0xB3 << QByteArray("V?") << QByteArray() << false;
    QTest::newRow("v7") << v7 << 0 << 7 << 1 << QByteArray("T1") << QByteArray("AB") << true;
    QTest::newRow("v7 byte by byte") << v7 << 1 << 7 << 1 << QByteArray("T1") << QByteArray("AB") << true;
    // Pieces of 3 do not divide this 14-byte input evenly, so the last piece holds only 2 bytes.
    // At i = 12 the check asks for input.left(15), which clamps to the whole input.
    QTest::newRow("v7 no address") << hex("ffffff0246464646563f0341440d") << 3 << 7 << 0xFF << QByteArray("V?")
                                   << QByteArray() << true;
    QTest::newRow("v7 bad checksum") << hex("ffffff0230314646543141420346360d") << 0 << 7 << 1 << QByteArray("T1")
                                     << QByteArray("AB") << false;
    // requests must carry upper-case digits, even though replies are read leniently
    QTest::newRow("v7 lower-case digits")
        << hex("ffffff0230316666543141420333350d") << 0 << 7 << 1 << QByteArray("T1") << QByteArray("AB") << false;
    QTest::newRow("v7 no carriage return")
        << hex("ffffff0230314646543141420346350a") << 0 << 7 << 1 << QByteArray("T1") << QByteArray("AB") << false;
}

void TestControllerEmulator::decodes()
{
    QFETCH(QByteArray, input);
    QFETCH(int, pieceSize);
    QFETCH(int, protocol);
    QFETCH(int, address);
    QFETCH(QByteArray, commandAndSub);
    QFETCH(QByteArray, payload);
    QFETCH(bool, valid);

    ControllerEmulator emulator;
    QVERIFY(emulator.listenTcp());
    QTcpSocket client;
    QVERIFY(connectTcp(&client, &emulator));
    Collector replies(&client);
    QSignalSpy received(&emulator, &ControllerEmulator::requestReceived);
    QVERIFY(received.isValid());

    // When sending piecewise, the test waits until each piece has been written and the emulator
    // has recorded exactly that prefix. This proves that a frame split over many reads is still
    // put together.
    if (pieceSize == 0) {
        client.write(input);
    } else {
        for (int i = 0; i < input.size(); i += pieceSize) {
            client.write(input.mid(i, pieceSize));
            QVERIFY(client.waitForBytesWritten(5000));
            QTRY_COMPARE(emulator.receivedBytes(), input.left(i + pieceSize));
        }
    }
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toInt(), 0);
    // Even with leading noise, the emulator records every byte it received, not just the frame.
    QCOMPARE(emulator.receivedBytes(), input);
    const ControllerEmulator::Request request = emulator.lastRequest();
    QCOMPARE(int(request.protocol), protocol);
    QCOMPARE(request.link, ControllerEmulator::TcpLink);
    QCOMPARE(int(request.address), address);
    QCOMPARE(QByteArray() + request.command + request.subcommand, commandAndSub);
    QCOMPARE(request.payload, payload);
    QCOMPARE(request.valid, valid);
    // The recorded frame is a tail of the input, so any noise before it is left out of the frame.
    QVERIFY(input.endsWith(request.frame));

    // a good frame is answered by default, a bad one never; the next frame proves which
    client.write(ControllerEmulator::v9Frame(2, 'Z', 'z'));
    // The 'Z' request is always valid and unscripted, so the default answer to it, with subcommand
    // '0', is what must arrive last.
    QTRY_COMPARE(emulator.requestCount(), 2);
    const QByteArray next = ControllerEmulator::v9Frame(2, 'Z', '0');
    QTRY_VERIFY(replies.bytes.endsWith(next));
    // A valid first frame puts its own answer ahead of the 'Z' answer, making the collected bytes
    // longer; an invalid one gets no answer, so only the 'Z' answer is there.
    QCOMPARE(replies.bytes.size() > next.size(), valid);
}

// The pieces column is the number of chunks the emulator is expected to write for the scripted
// action. For "delayed split", inPieces(1, 0) sends the 8-byte reply one byte per chunk, giving 8.
// For "preceded", the "xy" bytes and the answer make 2. For "silent" nothing is sent, so the count
// is 0.
void TestControllerEmulator::answers_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("pieces");

    const QByteArray v9 = ControllerEmulator::v9Frame(7, 'T', '1', "AB");
    const QByteArray v7 = ControllerEmulator::v7Frame(7, 'T', '1', "AB");
    const QByteArray raw = ControllerEmulator::v9Frame(7, 'T', '0', "OK", true);
    QTest::newRow("answer v9") << Action::answer("OK") << v9 << ControllerEmulator::v9Frame(7, 'T', '0', "OK") << 1;
    QTest::newRow("answer v7") << Action::answer("OK") << v7 << ControllerEmulator::v7Frame(7, 'T', '0', "OK") << 1;
    QTest::newRow("refuse v9") << Action::refuse('3') << v9 << ControllerEmulator::v9Frame(7, 'T', '3') << 1;
    QTest::newRow("refuse v7") << Action::refuse('2') << v7 << ControllerEmulator::v7Frame(7, 'T', '2') << 1;
    QTest::newRow("raw reply") << Action::rawReply(raw) << v9 << raw << 1;
    QTest::newRow("garbage") << Action::garbage(hex("b4b3b200ff")) << v7 << hex("b4b3b200ff") << 1;
    QTest::newRow("split") << Action::split(4, 20, "OKAY") << v9 << ControllerEmulator::v9Frame(7, 'T', '0', "OKAY")
                           << 3;
    QTest::newRow("delay") << Action::delay(150, "late") << v7 << ControllerEmulator::v7Frame(7, 'T', '0', "late") << 1;
    QTest::newRow("delayed split") << Action::refuse('1').after(200).inPieces(1, 0) << v9
                                   << ControllerEmulator::v9Frame(7, 'T', '1') << 8;
    QTest::newRow("silent") << Action::silent() << v9 << QByteArray() << 0;
    QTest::newRow("preceded") << Action::answer("OK").precededBy("xy", 30) << v9
                              << "xy" + ControllerEmulator::v9Frame(7, 'T', '0', "OK") << 2;
}

void TestControllerEmulator::answers()
{
    QFETCH(Action, action);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(int, pieces);

    ControllerEmulator emulator;
    QVERIFY(emulator.listenTcp());
    // the next request's plain answer marks the end of whatever the scripted one sent
    emulator.enqueue({action, Action::answer()});
    QTcpSocket client;
    QVERIFY(connectTcp(&client, &emulator));
    Collector replies(&client);
    QSignalSpy received(&emulator, &ControllerEmulator::requestReceived);

    client.write(request);
    QVERIFY(received.wait(5000));
    // A delayed action must not have sent anything yet when the request is reported. This relies
    // on the 150 and 200 ms delays outlasting the return from received.wait.
    if (action.delayMs > 0)
        QVERIFY(emulator.sentChunks().isEmpty());
    QTRY_COMPARE(emulator.sentChunks().size(), pieces);
    QTRY_COMPARE(replies.bytes, reply);

    const QByteArray marker = ControllerEmulator::v9Frame(9, 'M', '?');
    client.write(marker);
    // An exact match on the marker's answer shows that the scripted action sent nothing after it,
    // not even a late piece.
    QTRY_COMPARE(replies.bytes, reply + ControllerEmulator::v9Frame(9, 'M', '0'));
    // The plain answer to the marker is written as a single chunk on top of the scripted pieces.
    QCOMPARE(emulator.sentChunks().size(), pieces + 1);
    QCOMPARE(emulator.requestCount(), 2);
    // Both queued actions, the scripted one and the plain answer, are used up by the two requests.
    QCOMPARE(emulator.pendingActions(), 0);
}

// Trace: three actions are queued (answer "1", silent, answer "3"). The 'N' frame takes none of
// them. Then 'a' gets "1", 'b' gets nothing, 'c' gets "3", and 'd' falls through to the default
// refusal '2'. That is why the expected bytes hold replies for a, c and d only.
void TestControllerEmulator::scriptQueueThenDefault()
{
    ControllerEmulator emulator;
    QVERIFY(emulator.listenTcp());
    emulator.setDefaultAction(Action::refuse('2'));
    emulator.enqueue(Action::answer("1"));
    emulator.enqueue({Action::silent(), Action::answer("3")});
    QCOMPARE(emulator.pendingActions(), 3);

    QTcpSocket client;
    QVERIFY(connectTcp(&client, &emulator));
    Collector replies(&client);
    // a command that needs no reply is recorded, not answered, and takes no scripted action
    client.write(ControllerEmulator::v7Frame(1, 'N', '#'));
    QTRY_COMPARE(emulator.requestCount(), 1);
    for (int i = 0; i < 4; ++i)
        client.write(ControllerEmulator::v9Frame(1, char('a' + i), '?'));
    QTRY_COMPARE(emulator.requestCount(), 5);
    const QByteArray expected = ControllerEmulator::v9Frame(1, 'a', '0', "1") +
                                ControllerEmulator::v9Frame(1, 'c', '0', "3") +
                                ControllerEmulator::v9Frame(1, 'd', '2');
    QTRY_COMPARE(replies.bytes, expected);
    QCOMPARE(emulator.pendingActions(), 0);
    QCOMPARE(emulator.requests().at(0).subcommand, '#');
    QCOMPARE(emulator.requests().at(4).command, 'd');

    emulator.clearRecords();
    QCOMPARE(emulator.requestCount(), 0);
    QVERIFY(emulator.receivedBytes().isEmpty());
}

void TestControllerEmulator::tcpHangUp()
{
    ControllerEmulator emulator;
    QVERIFY(emulator.listenTcp(QHostAddress(QStringLiteral("127.0.0.3"))));
    QCOMPARE(emulator.tcpAddress(), QHostAddress(QStringLiteral("127.0.0.3")));
    QCOMPARE(emulator.tcpConnectionText(4), QStringLiteral("tcp://4@127.0.0.3:%1").arg(emulator.tcpPort()));
    emulator.enqueue(Action::hangUp());

    QTcpSocket client;
    QVERIFY(connectTcp(&client, &emulator));
    QSignalSpy disconnected(&client, &QTcpSocket::disconnected);
    client.write(ControllerEmulator::v9Frame(1, 'T', '1'));
    QVERIFY(disconnected.wait(5000));
    // The hang-up comes only after the request that triggered it has been recorded.
    QCOMPARE(emulator.requestCount(), 1);

    // the server keeps listening, so a reconnect is served again
    QTcpSocket again;
    QVERIFY(connectTcp(&again, &emulator));
    Collector replies(&again);
    again.write(ControllerEmulator::v9Frame(1, 'T', '1'));
    QTRY_COMPARE(replies.bytes, ControllerEmulator::v9Frame(1, 'T', '0'));
    // Two connections are counted: the one that was hung up and the reconnect.
    QCOMPARE(emulator.connectionCount(), 2);

    QSignalSpy againDisconnected(&again, &QTcpSocket::disconnected);
    emulator.hangUp();
    // The disconnect may already have been delivered while hangUp ran, so the count is checked
    // before waiting. Waiting alone could time out on a signal that has already passed.
    QVERIFY(againDisconnected.count() == 1 || againDisconnected.wait(5000));
}

void TestControllerEmulator::lateBytes()
{
    ControllerEmulator emulator;
    QVERIFY(emulator.listenTcp());
    // Sending with no client connected fails rather than queueing the bytes.
    QVERIFY(!emulator.send("nobody"));
    QTcpSocket client;
    QVERIFY(connectTcp(&client, &emulator));
    Collector replies(&client);
    client.write(ControllerEmulator::v9Frame(1, 'T', '1'));
    const QByteArray reply = ControllerEmulator::v9Frame(1, 'T', '0');
    QTRY_COMPARE(replies.bytes, reply);

    const QByteArray late = ControllerEmulator::v9Frame(1, 'T', '0', "again");
    // Once a client is connected, unsolicited bytes go out both without naming a link and on the
    // TCP link. UDP was never bound, so sending on it fails.
    QVERIFY(emulator.send(late));
    QVERIFY(emulator.send(ControllerEmulator::TcpLink, "!"));
    QTRY_COMPARE(replies.bytes, reply + late + "!");
    QVERIFY(!emulator.send(ControllerEmulator::UdpLink, "x"));
}

void TestControllerEmulator::udpReplyToSender()
{
    ControllerEmulator emulator;
    QVERIFY(emulator.bindUdp());
    QCOMPARE(emulator.udpAddress(), QHostAddress(QStringLiteral("127.0.0.2")));
    const quint16 port = emulator.udpPort();
    QVERIFY(port != 0);
    QCOMPARE(emulator.udpConnectionText(), QStringLiteral("udp://127.0.0.2:%1").arg(port));

    // Bound as the code under test binds it. Qt sets no address reuse for this mode, so the port is taken
    // by the emulator and the bind fails; connecting then picks a free local port, which the reply follows.
    QUdpSocket client;
    client.bind(port, QAbstractSocket::DefaultForPlatform);
    client.connectToHost(emulator.udpAddress(), port);
    QVERIFY(client.waitForConnected(5000));
    Collector replies(&client);

    emulator.enqueue(Action::answer("udp"));
    client.write(ControllerEmulator::v7Frame(3, 'U', '1'));
    QTRY_COMPARE(replies.bytes, ControllerEmulator::v7Frame(3, 'U', '0', "udp"));
    QCOMPARE(emulator.lastRequest().link, ControllerEmulator::UdpLink);

    // a second client on another loopback address gets its own reply
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress(QStringLiteral("127.0.0.4")), 0));
    other.writeDatagram(ControllerEmulator::v9Frame(3, 'O', '1'), emulator.udpAddress(), port);
    QTRY_VERIFY(other.hasPendingDatagrams());
    QCOMPARE(other.receiveDatagram().data(), ControllerEmulator::v9Frame(3, 'O', '0'));

    // a frame never continues into the next datagram
    const QByteArray frame = ControllerEmulator::v9Frame(3, 'H', '1');
    other.writeDatagram(frame.left(5), emulator.udpAddress(), port);
    other.writeDatagram(frame.mid(5), emulator.udpAddress(), port);
    other.writeDatagram(frame, emulator.udpAddress(), port);
    // Only the whole frame counts as a request, bringing the total from 2 to 3. The two halves,
    // sent as separate datagrams, are not joined into one.
    QTRY_COMPARE(emulator.requestCount(), 3);
    QTRY_VERIFY(other.hasPendingDatagrams());
    QCOMPARE(other.receiveDatagram().data(), ControllerEmulator::v9Frame(3, 'H', '0'));
    // Five datagrams arrived in all: the 'U' and 'O' requests, the two halves and the whole frame.
    QCOMPARE(emulator.receivedChunks().size(), 5);
}

// An address of -1 leaves the connection text without an "N@" prefix. The text is built as prefix,
// then path, then ":" and the baud rate.
void TestControllerEmulator::serialPort_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("baudRate");

    QTest::newRow("no address 9600") << -1 << QString() << 9600;
    QTest::newRow("address 0 115200") << 0 << QStringLiteral("0@") << 115200;
    QTest::newRow("address 2 250000") << 2 << QStringLiteral("2@") << 250000;
}

void TestControllerEmulator::serialPort()
{
    QFETCH(int, address);
    QFETCH(QString, prefix);
    QFETCH(int, baudRate);

    ControllerEmulator emulator;
    QVERIFY(emulator.openPty());
    QVERIFY(emulator.ptyPath().startsWith(QLatin1String("/dev/pts/")));
    QCOMPARE(emulator.serialConnectionText(address, baudRate),
             QStringLiteral("%1%2:%3").arg(prefix, emulator.ptyPath()).arg(baudRate));

    // twice: a closed port must open again, since the manager closes the device after each run
    for (int round = 0; round < 2; ++round) {
        QSerialPort port(emulator.ptyPath());
        QVERIFY(port.setBaudRate(baudRate));
        QVERIFY(port.setDataBits(QSerialPort::Data8));
        QVERIFY(port.setFlowControl(QSerialPort::NoFlowControl));
        QVERIFY(port.setParity(QSerialPort::NoParity));
        QVERIFY(port.setStopBits(QSerialPort::OneStop));
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        QCOMPARE(port.baudRate(), baudRate);
        Collector replies(&port);

        emulator.enqueue(Action::split(3, 5, "serial"));
        // A 40-byte payload of one repeated byte value must come back unchanged in the recorded
        // request, showing that the serial link carries long payloads intact.
        port.write(ControllerEmulator::v9Frame(2, 'S', '1', QByteArray(40, char(0xB3))));
        QTRY_COMPARE(replies.bytes, ControllerEmulator::v9Frame(2, 'S', '0', "serial"));
        QCOMPARE(emulator.lastRequest().link, ControllerEmulator::SerialLink);
        QCOMPARE(emulator.lastRequest().payload, QByteArray(40, char(0xB3)));
        QVERIFY(emulator.lastRequest().valid);
        port.close();
    }
    // One request per round: the port reopened after close is still served.
    QCOMPARE(emulator.requestCount(), 2);
}

void TestControllerEmulator::serialHangUp()
{
    ControllerEmulator emulator;
    QVERIFY(emulator.openPty());
    const QString path = emulator.ptyPath();
    emulator.enqueue(Action::hangUp());

    qRegisterMetaType<QSerialPort::SerialPortError>(); // QSignalSpy needs it
    QSerialPort port(path);
    QVERIFY(port.open(QIODevice::ReadWrite));
    QSignalSpy errors(&port, &QSerialPort::errorOccurred);
    // bytes sent before any request reach the port too
    QVERIFY(emulator.send(ControllerEmulator::SerialLink, "hi"));
    QTRY_COMPARE(port.bytesAvailable(), qint64(2));
    QCOMPARE(port.readAll(), QByteArray("hi"));

    port.write(ControllerEmulator::v7Frame(1, 'H', '1'));
    // The hang-up action closes the pseudo-terminal itself.
    QTRY_VERIFY(!emulator.pty()->isOpen());
    // what the code under test sees of a hang-up: a resource error on a port that stays open
    QTRY_VERIFY(errors.count() > 0);
    QCOMPARE(errors.first().at(0).value<QSerialPort::SerialPortError>(), QSerialPort::ResourceError);
    // With the terminal gone, sending on the serial link fails.
    QVERIFY(!emulator.send(ControllerEmulator::SerialLink, "gone"));
    port.close();

    // a new terminal serves again, under a name of its own
    QVERIFY(emulator.openPty());
    QSerialPort again(emulator.ptyPath());
    QVERIFY(again.open(QIODevice::ReadWrite));
    Collector replies(&again);
    again.write(ControllerEmulator::v7Frame(1, 'H', '1'));
    QTRY_COMPARE(replies.bytes, ControllerEmulator::v7Frame(1, 'H', '0'));
}

// Another test process that has just closed its port on a terminal still holds the lock of its number
// for a moment; a new pair never hands out that number.
void TestControllerEmulator::ptySkipsLockedNumber()
{
    // The probe pair is opened and destroyed inside the block, which frees its terminal number
    // again. Only its path is kept.
    QString path;
    {
        PtyPair probe;
        QVERIFY(probe.open());
        path = probe.slavePath();
    }
    QVERIFY(path.startsWith(QLatin1String("/dev/")));
    // The lock path follows the naming that serialLockExists checks: the part after "/dev/", with
    // slashes turned into underscores. For example, /dev/pts/5 becomes /var/lock/LCK..pts_5.
    QLockFile lock(QStringLiteral("/var/lock/LCK..") + path.mid(5).replace(QLatin1Char('/'), QLatin1Char('_')));
    // tryLock(0) does not wait. If the folder cannot be written, the test is skipped instead of
    // failing.
    if (!lock.tryLock(0))
        QSKIP("no lock folder that QSerialPort would use is writable here");

    PtyPair pty;
    QVERIFY(pty.open());
    // With that lock in place, open must hand out a different terminal, and a QSerialPort must
    // still be able to open it.
    QVERIFY(pty.slavePath() != path);
    QSerialPort port(pty.slavePath());
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
}

void TestControllerEmulator::ptyWithoutKeptSlave()
{
    PtyPair pty;
    // With no slave descriptor open, reading the master fails with EIO. That emits slaveClosed and
    // pauses the read notifier, and the retry timer turns it back on 20 ms later.
    QVERIFY(pty.open(false));
    QVERIFY(!pty.isSlaveOpen());
    QSignalSpy ready(&pty, &PtyPair::readyRead);
    QSignalSpy slaveClosed(&pty, &PtyPair::slaveClosed);
    QVERIFY(slaveClosed.wait(5000));

    // the master is watched again once a client has the slave open
    QSerialPort port(pty.slavePath());
    // Once the port holds the slave, the next retry finds the master readable, so "ping" arrives
    // and readyRead fires.
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    port.write("ping");
    QTRY_COMPARE(pty.bytesAvailable(), qint64(4));
    QCOMPARE(pty.readAll(), QByteArray("ping"));
    QVERIFY(ready.count() > 0);
    // Writing from the master side reaches the client's port.
    pty.write("pong");
    QTRY_COMPARE(port.bytesAvailable(), qint64(4));
    QCOMPARE(port.readAll(), QByteArray("pong"));
    port.close();
    pty.closeMaster();
    QVERIFY(!pty.isOpen());
    // After closeMaster the pair is no longer open, and write refuses with -1 instead of
    // buffering.
    QCOMPARE(pty.write("x"), qint64(-1));
}

// Binding to any address other than loopback is refused, and both ports stay 0.
void TestControllerEmulator::nonLoopbackRefused()
{
    ControllerEmulator emulator;
    QVERIFY(!emulator.listenTcp(QHostAddress::Any));
    QVERIFY(!emulator.bindUdp(QHostAddress(QStringLiteral("192.0.2.1"))));
    QCOMPARE(emulator.tcpPort(), quint16(0));
    QCOMPARE(emulator.udpPort(), quint16(0));
}

VR_TEST_MAIN_CORE(TestControllerEmulator)
#include "tst_controlleremulator.moc"
