/*
 * Runs protocol 7 and protocol 9 command requests end to end against a controller emulator over a
 * TCP, UDP or pseudo-terminal link, and checks the result code, reply record and bytes on the
 * wire. The Rig helper pairs one emulator with an I/O manager set up like the application's: it
 * chooses the link-specific open call and connection text, queues a single request, and can push
 * raw bytes and wait until the device has offered them to the request. Free helpers cast a
 * CIORequest to either concrete protocol class to read its reply record or encoded frame, so each
 * test body stays protocol-neutral and the data rows choose the protocol. Expected debug lines for
 * resends are registered with QTest::ignoreMessage before a run starts, because the request emits
 * them while it runs.
 */
#include "ciomanager.h"
#include "ciorequestqueue.h"
#include "commandrun.h"
#include "controlleremulator.h"
#include "cvoraniorequestv7.h"
#include "cvoraniorequestv9.h"
#include "vrtestmain.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

using Action = ControllerEmulator::Action;
using Link = ControllerEmulator::Link;

// Per-attempt timeout in milliseconds for the repeat tests, kept short so a run of several
// attempts ends quickly. For example, two silent attempts must take at least 2 * 200 - 20 = 380
// ms.
const int ShortTimeout = 200;

// The reply record of either request, copied out for comparison.
struct Reply
{
    // -1 and the zero chars are kept only when replyOf meets a class other than the two protocol
    // requests, so they never match a real reply.
    int address = -1;
    char command = 0;
    char subcommand = 0;
    QByteArray payload;
};

// Works for either protocol's reply structure, since both expose address, command, subcommand,
// data and size. The payload is copied into an owning QByteArray so comparisons do not depend on
// the request's buffer afterwards.
template <typename Pack> Reply copyReply(const Pack &reply)
{
    Reply r;
    r.address = reply.address;
    r.command = reply.command;
    r.subcommand = reply.subcommand;
    r.payload = QByteArray(reply.data, reply.size);
    return r;
}

// qobject_cast picks the concrete protocol class. Any other request yields a default Reply with
// address -1.
Reply replyOf(const CIORequest *request)
{
    if (auto *v7 = qobject_cast<const CVoranIORequestV7 *>(request))
        return copyReply(v7->reply);
    if (auto *v9 = qobject_cast<const CVoranIORequestV9 *>(request))
        return copyReply(v9->reply);
    return Reply();
}

// Returns the encoded bytes the request keeps for sending, or an empty array for a request of
// neither class.
QByteArray frameOf(const CIORequest *request)
{
    if (auto *v7 = qobject_cast<const CVoranIORequestV7 *>(request))
        return v7->frame;
    if (auto *v9 = qobject_cast<const CVoranIORequestV9 *>(request))
        return v9->frame;
    return QByteArray();
}

// The reply record after a '#' command: the outgoing packet itself, payload view included.
template <typename Request> bool replyIsPack(const Request *request)
{
    // Both pointer and size must match the outgoing pack, and the data pointer must also point
    // into the request's own payload buffer. This proves the reply record is a view of what was
    // sent, not a copy.
    const auto &r = request->reply;
    const auto &p = request->pack;
    return r.address == p.address && r.command == p.command && r.subcommand == p.subcommand && r.data == p.data &&
           r.size == p.size && r.data == request->payload.constData();
}

bool replyIsPack(const CIORequest *request)
{
    if (auto *v7 = qobject_cast<const CVoranIORequestV7 *>(request))
        return replyIsPack(v7) && v7->reply.address2 == 0xFF;
    if (auto *v9 = qobject_cast<const CVoranIORequestV9 *>(request))
        return replyIsPack(v9);
    return false;
}

// A reply (or request) frame built by the emulator's own codec.
QByteArray frameFor(int protocol, quint8 address, char command, char status, const QByteArray &payload = QByteArray(),
                    bool bad = false)
{
    // Any protocol other than 7 gets the protocol 9 codec. The status argument fills the
    // subcommand position, so the same helper builds request frames ('1') and reply frames ('0').
    // When bad is set the frame is built to fail its check (see the ignoredReplies rows).
    return protocol == 7 ? ControllerEmulator::v7Frame(address, command, status, payload, bad)
                         : ControllerEmulator::v9Frame(address, command, status, payload, bad);
}

QString className(int protocol)
{
    // Must match the prefix of the request's own debug lines exactly, since ignoreMessage compares
    // whole strings.
    return protocol == 7 ? QStringLiteral("CVoranIORequestV7") : QStringLiteral("CVoranIORequestV9");
}

// The frame bytes in the resend's debug line, in whatever spacing and case.
QRegularExpression frameDump(const QByteArray &frame)
{
    // Each byte becomes two zero-padded hex digits, e.g. 0x0A becomes "0a".
    QStringList bytes;
    for (const char c : frame)
        bytes << QString::number(quint8(c), 16).rightJustified(2, QLatin1Char('0'));
    // The digit pairs are joined by a class that skips any non-hex separator, so "ff 0a", "ff:0A"
    // and "ff0a" all match the frame FF 0A. The case-insensitive option also makes the class
    // exclude A-F. The pattern is unanchored, so it may match anywhere in the line.
    return QRegularExpression(bytes.join(QLatin1String("[^0-9a-f]*")), QRegularExpression::CaseInsensitiveOption);
}

// Registers, for each i from 1 to repeats, the "repeating command i / limit" line and a dump of
// the frame. With limit 0, repeatLimit still registers one line, "1 / 0", because it passes
// qMax(1, limit) as repeats.
void expectRepeats(int protocol, int limit, int repeats, const QByteArray &frame)
{
    for (int i = 1; i <= repeats; ++i) {
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("%1::restartImplementation repeating command %2 / %3")
                                            .arg(className(protocol))
                                            .arg(i)
                                            .arg(limit)));
        QTest::ignoreMessage(QtDebugMsg, frameDump(frame));
    }
}

// Gives the short link name used in data-row tags such as "v9/tcp". "none" is returned for a value
// outside the three links.
const char *linkName(int link)
{
    switch (link) {
    case ControllerEmulator::TcpLink:
        return "tcp";
    case ControllerEmulator::UdpLink:
        return "udp";
    case ControllerEmulator::SerialLink:
        return "pty";
    }
    return "none";
}

// A controller on one link and the manager that reaches it, set up as the main window sets its own.
class Rig
{
public:
    explicit Rig(int link) : m_link(link)
    {
        // StopOnError, CloseOnFinish and ManagerConn are the options the class comment ascribes to
        // the main window.
        manager.setQueueOptions(CIORequestQueue::StopOnError | CIORequestQueue::CloseOnFinish |
                                CIORequestQueue::ManagerConn);
        // The device is closed 300 ms after the queue finishes. Tests that send bytes after a run
        // raise this to 5000 so the device is still open.
        manager.setCloseTimeout(300);
    }

    bool open()
    {
        // A link value outside the three cases returns false, so QVERIFY(rig.open()) fails instead
        // of running on nothing.
        switch (m_link) {
        case ControllerEmulator::TcpLink:
            return emulator.listenTcp();
        case ControllerEmulator::UdpLink:
            return emulator.bindUdp();
        case ControllerEmulator::SerialLink:
            return emulator.openPty();
        }
        return false;
    }

    QString connectionText(int address) const
    {
        // The emulator builds the connection text for the chosen link. The address is passed
        // through as given; the address rows show that -1 and 258 are accepted here.
        switch (m_link) {
        case ControllerEmulator::TcpLink:
            return emulator.tcpConnectionText(address);
        case ControllerEmulator::UdpLink:
            return emulator.udpConnectionText(address);
        case ControllerEmulator::SerialLink:
            return emulator.serialConnectionText(address);
        }
        return QString();
    }

    // Runs the request the way the main window does; the spy sees its finished signal.
    QSignalSpy *start(CIORequest *request, int address = 1)
    {
        // The spy is made before exec because a request may finish inside exec itself;
        // noReplyCommand and failedFlushKeepsConnectError read the count without waiting.
        // Resetting deletes the previous spy, so a pointer returned earlier is invalid after the
        // next start.
        m_spy.reset(new QSignalSpy(request, &CIORequest::finished));
        // Drops anything left in the queue, so a second start on the same rig runs only the new
        // request.
        manager.clear();
        manager.setConnection(connectionText(address));
        manager.enqueue(request);
        manager.exec();
        return m_spy.get();
    }

    // The stored int is cast back to the emulator's Link enum.
    bool send(const QByteArray &bytes) { return emulator.send(Link(m_link), bytes); }

    // Sends bytes and waits until the device has offered them to the request, leaving `waiting`
    // bytes unconsumed.
    bool deliver(const QByteArray &bytes, qint64 waiting)
    {
        // Returns false if the manager has no device, for example after it closed the link.
        QIODevice *device = manager.device();
        if (!device)
            return false;
        // The spy must exist before the send, or a quick readyRead could be missed.
        QSignalSpy arrived(device, &QIODevice::readyRead);
        if (!send(bytes))
            return false;
        // Succeeds once data has arrived and exactly `waiting` bytes remain unread. For example,
        // passing the frame's full size means the request consumed nothing, and passing 0 means it
        // consumed everything. Gives up after 5 s.
        return QTest::qWaitFor([&] { return arrived.count() > 0 && inputWaiting() == waiting; }, 5000);
    }

    // True once the device has handed every byte to the request and nothing is left unconsumed.
    bool inputDrained() const { return manager.device() && manager.device()->bytesAvailable() == 0; }
    // -1 without a device keeps "no device" apart from "drained" (0).
    qint64 inputWaiting() const { return manager.device() ? manager.device()->bytesAvailable() : -1; }

    ControllerEmulator emulator;
    CIOManager manager;

private:
    // Holds one of ControllerEmulator's link values. It selects the branch in open, connectionText
    // and send.
    int m_link;
    // Owned here and replaced on each start.
    std::unique_ptr<QSignalSpy> m_spy;
};

// A device whose second and later writes come up short, as a stalled line would.
class StallingDevice : public QIODevice
{
public:
    // Counts calls to writeData.
    int writes = 0;

protected:
    bool isSequential() const override { return true; }
    // Never yields input, so the request can only end by error or timeout.
    qint64 readData(char *, qint64) override { return 0; }
    // The first write reports every byte written. Each later write reports one byte fewer than
    // asked, e.g. 10 bytes reports 9. In failedRepeatKeepsConnectError this short write on the
    // first resend has to end the run with ConnectError.
    qint64 writeData(const char *, qint64 length) override { return ++writes == 1 ? length : length - 1; }
};

} // namespace

// Protocol 7 and 9 command requests against the controller emulator, run through the I/O manager.
class TestCVoranIORequest : public QObject
{
    Q_OBJECT

private:
    // One "protocol" column with rows v9 and v7.
    void addProtocolRows();
    // Builds the protocol × link matrix: six rows, or four when withUdp is false.
    void addProtocolLinkRows(bool withUdp = true);

private slots:
    void goodReply_data();
    void goodReply();
    void errorStatus_data();
    void errorStatus();
    void ignoredReplies_data();
    void ignoredReplies();
    void byteByByte_data();
    void byteByByte();
    void foreignAndOwnReplyInOneRead_data();
    void foreignAndOwnReplyInOneRead();
    void leftoverBytes_data();
    void leftoverBytes();
    void staleInputDroppedOnRepeat_data();
    void staleInputDroppedOnRepeat();
    void silentController_data();
    void silentController();
    void defaultTimeout_data();
    void defaultTimeout();
    void repeatLimit_data();
    void repeatLimit();
    void noReplyCommand_data();
    void noReplyCommand();
    void lateReply_data();
    void lateReply();
    void replyOutlivesLaterInput_data();
    void replyOutlivesLaterInput();
    void hangUp_data();
    void hangUp();
    void failedRepeatKeepsConnectError_data();
    void failedRepeatKeepsConnectError();
    void failedFlushKeepsConnectError_data();
    void failedFlushKeepsConnectError();
    void udpPeers_data();
    void udpPeers();
    void noManager_data();
    void noManager();
    void address_data();
    void address();
    void exampleFrames_data();
    void exampleFrames();
};

void TestCVoranIORequest::addProtocolRows()
{
    QTest::addColumn<int>("protocol");
    QTest::newRow("v9") << 9;
    QTest::newRow("v7") << 7;
}

void TestCVoranIORequest::addProtocolLinkRows(bool withUdp)
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("link");
    for (const int protocol : {9, 7}) {
        for (const int link :
             {ControllerEmulator::TcpLink, ControllerEmulator::UdpLink, ControllerEmulator::SerialLink}) {
            if (link == ControllerEmulator::UdpLink && !withUdp)
                continue;
            // Tags read e.g. "v7/pty".
            QTest::addRow("v%d/%s", protocol, linkName(link)) << protocol << link;
        }
    }
}

void TestCVoranIORequest::goodReply_data()
{
    addProtocolLinkRows();
}

void TestCVoranIORequest::goodReply()
{
    QFETCH(int, protocol);
    QFETCH(int, link);
    Rig rig(link);
    QVERIFY(rig.open());
    // the escape, start and end bytes of protocol 9 and a CR; protocol 7 cannot carry 0x03
    const QByteArray sent = QByteArray::fromHex("b2b3b4000d0aff") + "OK";
    // The emulator answers the next request with this payload and status '0', which shows up as
    // the reply subcommand below.
    rig.emulator.enqueue(Action::answer(sent));

    // Per the comment above, 0xb3 is one of protocol 9's framing bytes, so the request side's
    // encoding of such a byte is also checked through the emulator's parse.
    const QByteArray request = QByteArray("\x01\x02\xb3", 3);
    CIORequest *r = newCommand(protocol, 'T', '1', request);
    // Address 7 is used so the reply address check below cannot pass by a default of 1.
    QSignalSpy *spy = rig.start(r, 7);

    QVERIFY(spy->wait(5000));
    QCOMPARE(spy->count(), 1);
    // The signal's first argument is the error code; its second, read in other tests, is the
    // execution time in milliseconds.
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::NoError));
    QCOMPARE(r->error(), int(CIORequest::NoError));
    const Reply reply = replyOf(r);
    QCOMPARE(reply.command, 'T');
    QCOMPARE(reply.subcommand, '0');
    QCOMPARE(reply.address, 7);
    QCOMPARE(reply.payload, sent);
    // 0 means the first send was answered.
    QCOMPARE(r->property("repeatCount").toInt(), 0);

    QCOMPARE(rig.emulator.requestCount(), 1);
    const ControllerEmulator::Request seen = rig.emulator.lastRequest();
    QVERIFY(seen.valid);
    QCOMPARE(int(seen.protocol), protocol);
    QCOMPARE(seen.command, 'T');
    QCOMPARE(seen.subcommand, '1');
    QCOMPARE(seen.payload, request);
}

void TestCVoranIORequest::errorStatus_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<char>("status");
    for (const int protocol : {9, 7})
        for (const char status : {'1', '2', '3'})
            QTest::addRow("v%d/%c", protocol, status) << protocol << status;
}

void TestCVoranIORequest::errorStatus()
{
    QFETCH(int, protocol);
    QFETCH(char, status);
    Rig rig(ControllerEmulator::TcpLink);
    QVERIFY(rig.open());
    // The emulator answers with the given status instead of '0'.
    rig.emulator.enqueue(Action::refuse(status));

    CIORequest *r = newCommand(protocol, 'V', '?');
    // The code is printed as the status char's integer value, e.g. '1' appears as 49.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("%1::processReply device 12 reply error code %2")
                                                    .arg(className(protocol))
                                                    .arg(int(status))));
    QSignalSpy *spy = rig.start(r, 12);

    QVERIFY(spy->wait(5000));
    QCOMPARE(spy->count(), 1);
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::ReplyError));
    const Reply reply = replyOf(r);
    QCOMPARE(reply.command, 'V');
    // The refused status lands in the reply's subcommand field.
    QCOMPARE(reply.subcommand, status);
    QCOMPARE(rig.emulator.requestCount(), 1);
}

void TestCVoranIORequest::ignoredReplies_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("ignored");
    // what the reply record holds once the ignored frame has been consumed
    QTest::addColumn<char>("heldCommand");
    QTest::addColumn<char>("heldStatus");

    // Each of these frames decodes but has the wrong command or a status the request does not
    // accept. The record keeps its command and status, while the request keeps running.
    for (const int protocol : {9, 7}) {
        QTest::addRow("v%d/other command", protocol) << protocol << frameFor(protocol, 1, 'Q', '0', "NO") << 'Q' << '0';
        QTest::addRow("v%d/status 4", protocol) << protocol << frameFor(protocol, 1, 'T', '4', "NO") << 'T' << '4';
        QTest::addRow("v%d/status #", protocol) << protocol << frameFor(protocol, 1, 'T', '#') << 'T' << '#';
    }
    // a frame that fails the CRC never reaches the reply record
    QTest::newRow("v9/bad crc") << 9 << frameFor(9, 1, 'T', '0', "NO", true) << char(0) << char(0);
    QTest::newRow("v9/crc without payload") << 9 << QByteArray::fromHex("ffffb301015430b4") << char(0) << char(0);
    QTest::newRow("v9/short body") << 9 << QByteArray::fromHex("ffffb3000154b4") << char(0) << char(0);
    // a protocol 7 frame with a wrong checksum is consumed into the reply record all the same
    QTest::newRow("v7/bad checksum") << 7 << frameFor(7, 1, 'T', '0', "NO", true) << 'T' << '0';
}

void TestCVoranIORequest::ignoredReplies()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, ignored);
    QFETCH(char, heldCommand);
    QFETCH(char, heldStatus);
    Rig rig(ControllerEmulator::TcpLink);
    QVERIFY(rig.open());
    // With a silent default, only bytes the test sends reach the request.
    rig.emulator.setDefaultAction(Action::silent());

    CIORequest *r = newCommand(protocol, 'T', '1', "AB");
    // A long timeout keeps any resend from happening while the ignored frame is checked.
    r->setTimeout(60000);
    QSignalSpy *spy = rig.start(r);
    QTRY_COMPARE(rig.emulator.requestCount(), 1);

    // Waiting for 0 unread bytes shows the whole ignored frame was consumed, not left in the
    // buffer.
    QVERIFY(rig.deliver(ignored, 0));
    QCOMPARE(replyOf(r).command, heldCommand);
    QCOMPARE(replyOf(r).subcommand, heldStatus);
    QVERIFY(r->isRunning());
    QCOMPARE(spy->count(), 0);

    QVERIFY(rig.send(frameFor(protocol, 1, 'T', '0', "YES")));
    QVERIFY(spy->wait(5000));
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::NoError));
    QCOMPARE(replyOf(r).command, 'T');
    QCOMPARE(replyOf(r).payload, QByteArray("YES"));
    // A single request shows the ignored frame did not cause a resend.
    QCOMPARE(rig.emulator.requestCount(), 1);
}

void TestCVoranIORequest::byteByByte_data()
{
    addProtocolLinkRows();
}

void TestCVoranIORequest::byteByByte()
{
    QFETCH(int, protocol);
    QFETCH(int, link);
    Rig rig(link);
    QVERIFY(rig.open());
    const QByteArray sent = QByteArray::fromHex("b2b4b30102") + "tail";
    // The reply is sent in small pieces; the check on sentChunks below requires more than ten of
    // them.
    rig.emulator.enqueue(Action::split(1, 2, sent));

    CIORequest *r = newCommand(protocol, 'T', '1');
    QSignalSpy *spy = rig.start(r);

    QVERIFY(spy->wait(10000));
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::NoError));
    QCOMPARE(replyOf(r).payload, sent);
    QCOMPARE(rig.emulator.requestCount(), 1);
    QVERIFY(rig.emulator.sentChunks().size() > 10);
}

void TestCVoranIORequest::leftoverBytes_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("leftover");
    QTest::addColumn<int>("gapMs");
    for (const int protocol : {9, 7}) {
        // no start byte of either protocol in front of the frame
        const QByteArray leftover = QByteArray::fromHex("00ff11b40d0a03ff4142");
        QTest::addRow("v%d/same read", protocol) << protocol << leftover << 0;
        QTest::addRow("v%d/earlier read", protocol) << protocol << leftover << 100;
    }
}

void TestCVoranIORequest::leftoverBytes()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, leftover);
    QFETCH(int, gapMs);
    Rig rig(ControllerEmulator::TcpLink);
    QVERIFY(rig.open());
    rig.emulator.setDefaultAction(Action::silent());

    CIORequest *r = newCommand(protocol, 'T', '1');
    r->setTimeout(60000);
    QSignalSpy *spy = rig.start(r);
    QTRY_COMPARE(rig.emulator.requestCount(), 1);

    const QByteArray good = frameFor(protocol, 1, 'T', '0', "OK");
    // With a gap, the junk arrives in a read of its own and must stay unconsumed until a frame
    // follows. Without a gap, junk and frame come in one send.
    if (gapMs > 0) {
        // nothing to decode yet, so nothing is consumed
        QVERIFY(rig.deliver(leftover, leftover.size()));
        QTest::qWait(gapMs);
        QCOMPARE(spy->count(), 0);
        QVERIFY(rig.send(good));
    } else {
        QVERIFY(rig.send(leftover + good));
    }

    QVERIFY(spy->wait(5000));
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::NoError));
    QCOMPARE(replyOf(r).payload, QByteArray("OK"));
    // Both the junk and the frame have been consumed.
    QVERIFY(rig.inputDrained());
}

void TestCVoranIORequest::foreignAndOwnReplyInOneRead_data()
{
    addProtocolRows();
}

// The reply must not wait for a resend because a frame for another command came with it.
void TestCVoranIORequest::foreignAndOwnReplyInOneRead()
{
    QFETCH(int, protocol);
    Rig rig(ControllerEmulator::TcpLink);
    QVERIFY(rig.open());
    rig.emulator.setDefaultAction(Action::silent());

    CIORequest *r = newCommand(protocol, 'T', '1');
    r->setTimeout(60000);
    QSignalSpy *spy = rig.start(r);
    QTRY_COMPARE(rig.emulator.requestCount(), 1);

    // Both frames go out in one send. The request must skip the 'V' frame and take the 'T' one
    // without waiting for a timeout.
    QVERIFY(rig.send(frameFor(protocol, 1, 'V', '0', "no") + frameFor(protocol, 1, 'T', '0', "OK")));
    QVERIFY(spy->wait(5000));
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::NoError));
    QCOMPARE(replyOf(r).payload, QByteArray("OK"));
    QCOMPARE(rig.emulator.requestCount(), 1);
    QVERIFY(rig.inputDrained());
}

void TestCVoranIORequest::staleInputDroppedOnRepeat_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("stale");
    QTest::newRow("v9/no end byte") << 9 << QByteArray::fromHex("ffffb3d0015430");
    QTest::newRow("v9/escape at the end") << 9 << QByteArray::fromHex("ffffb3d0015430b2");
    QTest::newRow("v7/no etx") << 7 << QByteArray::fromHex("ffffff023031464654304f");
    // an ETX inside the payload ends it, and the CR is not where it should be
    QTest::newRow("v7/etx in payload") << 7 << QByteArray::fromHex("ffffff02303146465430") + "A\x03" + "BCDE";
}

void TestCVoranIORequest::staleInputDroppedOnRepeat()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, stale);
    Rig rig(ControllerEmulator::TcpLink);
    QVERIFY(rig.open());
    // The first reply is a broken frame; the answer to the resend is a good one.
    rig.emulator.enqueue(Action::rawReply(stale));
    rig.emulator.enqueue(Action::answer("OK"));

    CIORequest *r = newCommand(protocol, 'T', '1');
    r->setTimeout(ShortTimeout);
    // Exactly one resend is expected, at the default limit of 2, of the address-1 request frame.
    expectRepeats(protocol, 2, 1, frameFor(protocol, 1, 'T', '1'));
    QSignalSpy *spy = rig.start(r);

    // The broken frame sits unread until the timeout; the resend must discard it, or the good
    // reply would be read behind it.
    QTRY_COMPARE(rig.inputWaiting(), qint64(stale.size()));
    QVERIFY(spy->wait(5000));
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::NoError));
    QCOMPARE(replyOf(r).payload, QByteArray("OK"));
    QCOMPARE(rig.emulator.requestCount(), 2);
    QCOMPARE(r->property("repeatCount").toInt(), 1);
}

void TestCVoranIORequest::silentController_data()
{
    addProtocolLinkRows();
}

void TestCVoranIORequest::silentController()
{
    QFETCH(int, protocol);
    QFETCH(int, link);
    Rig rig(link);
    QVERIFY(rig.open());
    rig.emulator.setDefaultAction(Action::silent());

    CIORequest *r = newCommand(protocol, 'T', '1', "AB");
    r->setTimeout(ShortTimeout);
    const QByteArray frame = frameFor(protocol, 1, 'T', '1', "AB");
    expectRepeats(protocol, 2, 2, frame);
    QSignalSpy *spy = rig.start(r);

    QVERIFY(spy->wait(10000));
    QCOMPARE(spy->count(), 1);
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::TimeoutError));
    // The total time must cover two 200 ms attempts, with 20 ms of slack.
    QVERIFY(spy->at(0).at(1).toInt() >= 2 * ShortTimeout - 20);
    QCOMPARE(r->property("repeatCount").toInt(), 2);

    const QList<ControllerEmulator::Request> seen = rig.emulator.requests();
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).frame, frame);
    QCOMPARE(seen.at(1).frame, frame);
    QCOMPARE(frameOf(r), frame);
    // The resend comes no sooner than half a timeout after the first send.
    QVERIFY(seen.at(1).time - seen.at(0).time >= ShortTimeout / 2);
}

void TestCVoranIORequest::defaultTimeout_data()
{
    addProtocolRows();
}

void TestCVoranIORequest::defaultTimeout()
{
    QFETCH(int, protocol);
    Rig rig(ControllerEmulator::TcpLink);
    QVERIFY(rig.open());
    rig.emulator.setDefaultAction(Action::silent());

    CIORequest *r = newCommand(protocol, 'V', '?');
    // With no setTimeout call, the request uses the class default, and repeatLimit defaults to 2.
    QCOMPARE(r->timeout(), int(CIORequest::DefaultExecTimeout));
    QCOMPARE(r->property("repeatLimit").toInt(), 2);
    expectRepeats(protocol, 2, 2, frameFor(protocol, 1, 'V', '?'));
    QSignalSpy *spy = rig.start(r);

    QVERIFY(spy->wait(10000));
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::TimeoutError));
    const int time = spy->at(0).at(1).toInt();
    // Loose windows for the total time and for the gap between sends, so a busy machine does not
    // fail the test.
    QVERIFY2(time >= 2990 && time < 6000, qPrintable(QString::number(time)));
    const QList<ControllerEmulator::Request> seen = rig.emulator.requests();
    QCOMPARE(seen.size(), 2);
    const qint64 gap = seen.at(1).time - seen.at(0).time;
    QVERIFY2(gap >= 1400 && gap < 4000, qPrintable(QString::number(gap)));
}

void TestCVoranIORequest::repeatLimit_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("sends");
    for (const int protocol : {9, 7}) {
        // Limits 0 and 1 both allow a single send; 3 allows three.
        QTest::addRow("v%d/0", protocol) << protocol << 0 << 1;
        QTest::addRow("v%d/1", protocol) << protocol << 1 << 1;
        QTest::addRow("v%d/3", protocol) << protocol << 3 << 3;
    }
}

void TestCVoranIORequest::repeatLimit()
{
    QFETCH(int, protocol);
    QFETCH(int, limit);
    QFETCH(int, sends);
    Rig rig(ControllerEmulator::TcpLink);
    QVERIFY(rig.open());
    rig.emulator.setDefaultAction(Action::silent());

    CIORequest *r = newCommand(protocol, 'T', '1');
    r->setTimeout(ShortTimeout);
    // setProperty returns true only for a declared property, so this also checks that repeatLimit
    // exists.
    QVERIFY(r->setProperty("repeatLimit", limit));
    expectRepeats(protocol, limit, qMax(1, limit), frameFor(protocol, 1, 'T', '1'));
    QSignalSpy *spy = rig.start(r);

    QVERIFY(spy->wait(10000));
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::TimeoutError));
    // no further send after the request has given up
    QTest::qWait(ShortTimeout + 100);
    QCOMPARE(rig.emulator.requestCount(), sends);
    QCOMPARE(spy->count(), 1);
}

void TestCVoranIORequest::noReplyCommand_data()
{
    addProtocolLinkRows();
}

void TestCVoranIORequest::noReplyCommand()
{
    QFETCH(int, protocol);
    QFETCH(int, link);
    Rig rig(link);
    QVERIFY(rig.open());

    // A '#' subcommand expects no reply. The run can end inside exec, hence the count check before
    // wait below.
    CIORequest *r = newCommand(protocol, 'C', '#', "12");
    r->setTimeout(ShortTimeout);
    QSignalSpy *spy = rig.start(r);

    QVERIFY(spy->count() == 1 || spy->wait(5000));
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::NoError));
    // With no reply to read, the reply record is the outgoing packet itself.
    QVERIFY(replyIsPack(r));
    QCOMPARE(replyOf(r).subcommand, '#');
    QCOMPARE(replyOf(r).payload, QByteArray("12"));

    // QTRY because the emulator may parse the bytes after the request has already finished.
    QTRY_COMPARE(rig.emulator.requestCount(), 1);
    QCOMPARE(rig.emulator.lastRequest().subcommand, '#');
    QCOMPARE(rig.emulator.lastRequest().payload, QByteArray("12"));
    // nothing is repeated once the command is out
    QTest::qWait(2 * ShortTimeout);
    QCOMPARE(rig.emulator.requestCount(), 1);
    QCOMPARE(spy->count(), 1);
}

void TestCVoranIORequest::lateReply_data()
{
    addProtocolRows();
}

void TestCVoranIORequest::lateReply()
{
    QFETCH(int, protocol);
    Rig rig(ControllerEmulator::TcpLink);
    QVERIFY(rig.open());
    // the device must still be open when the late bytes come
    rig.manager.setCloseTimeout(5000);
    rig.emulator.setDefaultAction(Action::silent());

    CIORequest *r = newCommand(protocol, 'T', '1');
    r->setTimeout(ShortTimeout);
    // With a limit of 1 the run times out after a single send.
    QVERIFY(r->setProperty("repeatLimit", 1));
    expectRepeats(protocol, 1, 1, frameFor(protocol, 1, 'T', '1'));
    QSignalSpy *spy = rig.start(r);
    QVERIFY(spy->wait(5000));
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::TimeoutError));
    const int time = spy->at(0).at(1).toInt();

    QVERIFY(rig.send(frameFor(protocol, 1, 'T', '0', "LATE")));
    // The late frame is still decoded into the finished request's reply record, asynchronously,
    // hence QTRY.
    QTRY_COMPARE(replyOf(r).payload, QByteArray("LATE"));
    QVERIFY(rig.inputDrained());
    // the new code is stored, but the run was reported once
    QCOMPARE(r->error(), int(CIORequest::NoError));
    // The execution time stays the value reported by the finished signal.
    QCOMPARE(int(r->executionTime()), time);
    QTest::qWait(50);
    QCOMPARE(spy->count(), 1);
}

void TestCVoranIORequest::replyOutlivesLaterInput_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("later");
    QTest::newRow("v9/partial frame") << 9 << QByteArray::fromHex("ffffb3d00154");
    QTest::newRow("v9/no start byte") << 9 << QByteArray::fromHex("0102030405");
    QTest::newRow("v7/partial header") << 7 << QByteArray::fromHex("ffffff023031");
    QTest::newRow("v7/no etx") << 7 << QByteArray::fromHex("ffffff02303146465430414243");
    QTest::newRow("v7/no stx") << 7 << QByteArray::fromHex("0103040506");
}

void TestCVoranIORequest::replyOutlivesLaterInput()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, later);
    Rig rig(ControllerEmulator::TcpLink);
    QVERIFY(rig.open());
    rig.manager.setCloseTimeout(5000);
    // A 200-byte payload makes any later overwrite of the reply easy to spot.
    const QByteArray sent(200, 'p');
    rig.emulator.enqueue(Action::answer(sent));

    CIORequest *r = newCommand(protocol, 'T', '1');
    QSignalSpy *spy = rig.start(r);
    QVERIFY(spy->wait(5000));
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::NoError));

    // bytes that make no frame reach the finished request and must not take its reply away
    QVERIFY(rig.deliver(later, later.size()));
    QVERIFY(rig.deliver(QByteArray(5, 'z'), later.size() + 5));
    const Reply reply = replyOf(r);
    QCOMPARE(reply.command, 'T');
    QCOMPARE(reply.subcommand, '0');
    QCOMPARE(reply.payload, sent);
    QCOMPARE(spy->count(), 1);
}

void TestCVoranIORequest::hangUp_data()
{
    addProtocolLinkRows(false);
}

void TestCVoranIORequest::hangUp()
{
    QFETCH(int, protocol);
    QFETCH(int, link);
    Rig rig(link);
    QVERIFY(rig.open());
    // The emulator closes the link after this request instead of answering.
    rig.emulator.enqueue(Action::hangUp(20));

    CIORequest *r = newCommand(protocol, 'T', '1');
    r->setTimeout(60000);
    QSignalSpy *spy = rig.start(r);

    QVERIFY(spy->wait(10000));
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::ConnectError));
    QCOMPARE(rig.emulator.requestCount(), 1);
    QCOMPARE(r->property("repeatCount").toInt(), 0);
    // After a ConnectError the manager no longer holds a device.
    QVERIFY(!rig.manager.device());
}

void TestCVoranIORequest::failedRepeatKeepsConnectError_data()
{
    addProtocolRows();
}

void TestCVoranIORequest::failedRepeatKeepsConnectError()
{
    QFETCH(int, protocol);
    CIOManager manager;
    // the request runs on the adopted device as it stands
    manager.setQueueOptions(CIORequestQueue::StopOnError | CIORequestQueue::IgnoreDevice);
    auto *device = new StallingDevice;
    QVERIFY(device->open(QIODevice::ReadWrite));
    manager.setDevice(device);

    CIORequest *r = newCommand(protocol, 'T', '1');
    r->setTimeout(ShortTimeout);
    QVERIFY(r->setProperty("repeatLimit", 3));
    // With no connection address, the frame carries 0xFF, as in noManager and the "none" address
    // row. One resend line is expected at limit 3.
    expectRepeats(protocol, 3, 1, frameFor(protocol, 0xFF, 'T', '1'));
    QSignalSpy spy(r, &CIORequest::finished);
    manager.enqueue(r);
    manager.exec();

    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.at(0).at(0).toInt(), int(CIORequest::ConnectError));
    QVERIFY(!manager.device());
    // no time-out may follow and overwrite the code
    QTest::qWait(3 * ShortTimeout);
    QCOMPARE(r->error(), int(CIORequest::ConnectError));
    QCOMPARE(r->property("repeatCount").toInt(), 1);
    QCOMPARE(spy.count(), 1);
}

void TestCVoranIORequest::failedFlushKeepsConnectError_data()
{
    addProtocolRows();
}

// A '#' command whose flush meets a hung-up line: the device error's ConnectError is the result.
void TestCVoranIORequest::failedFlushKeepsConnectError()
{
    QFETCH(int, protocol);
    Rig rig(ControllerEmulator::SerialLink);
    QVERIFY(rig.open());
    // The first run only opens the serial device and proves it answers.
    QSignalSpy *spy = rig.start(newCommand(protocol, 'V', '?'));
    QVERIFY(spy->wait(5000));
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::NoError));
    QVERIFY(rig.manager.device());

    // no event-loop turn in between: the port still looks open, and the write goes into its buffer
    rig.emulator.hangUp();
    CIORequest *r = newCommand(protocol, 'C', '#', "12");
    spy = rig.start(r);
    // The failure is reported inside exec, so the count is read without waiting.
    QCOMPARE(spy->count(), 1);
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::ConnectError));
    QCOMPARE(r->error(), int(CIORequest::ConnectError));
    // The device's error text is passed on to the request.
    QVERIFY(!r->errorString().isEmpty());
    QVERIFY(!rig.manager.device());
}

void TestCVoranIORequest::udpPeers_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<char>("subcommand");
    QTest::addColumn<int>("expected");
    for (const int protocol : {9, 7}) {
        QTest::addRow("v%d/empty datagram before the reply", protocol)
            << protocol << QStringLiteral("empty first") << '1' << int(CIORequest::NoError);
        // the port refuses, and the socket says so as soon as it hears of it
        QTest::addRow("v%d/no listener", protocol)
            << protocol << QStringLiteral("127.0.0.3") << '1' << int(CIORequest::ConnectError);
        // the client binds the port it sends to: on its own address it would read its own frame back
        for (const char subcommand : {'1', '0'})
            QTest::addRow("v%d/own address, %c", protocol, subcommand)
                << protocol << QStringLiteral("127.0.0.1") << subcommand << int(CIORequest::ConnectError);
    }
}

void TestCVoranIORequest::udpPeers()
{
    QFETCH(int, protocol);
    QFETCH(QString, peer);
    QFETCH(char, subcommand);
    QFETCH(int, expected);
    Rig rig(ControllerEmulator::UdpLink);
    QString conn;
    // "empty first" is a sentinel, not a host. The emulator sends an empty datagram before
    // answering, and the request must not treat it as an end.
    if (peer == QLatin1String("empty first")) {
        QVERIFY(rig.open());
        rig.emulator.enqueue(Action::answer("OK").precededBy(QByteArray(), 100));
        conn = rig.connectionText(1);
    } else {
        // a port that nothing listens on any more
        QUdpSocket probe;
        // Binding port 0 obtains a free port; closing the probe leaves that port with no listener.
        QVERIFY(probe.bind(QHostAddress(peer), 0));
        // The connection text is written by hand for address 1, because the peer is not the
        // emulator.
        conn = QStringLiteral("udp://1@%1:%2").arg(peer).arg(probe.localPort());
        probe.close();
    }

    CIORequest *r = newCommand(protocol, 'T', subcommand, "AB");
    // only the link's own answer can end the run in time
    r->setTimeout(60000);
    QSignalSpy spy(r, &CIORequest::finished);
    rig.manager.setConnection(conn);
    rig.manager.enqueue(r);
    rig.manager.exec();
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.at(0).at(0).toInt(), expected);
    // No case may resend: success comes from the first answer, and failures are ConnectError.
    QCOMPARE(r->property("repeatCount").toInt(), 0);
    if (expected == CIORequest::NoError) {
        QCOMPARE(replyOf(r).payload, QByteArray("OK"));
        QCOMPARE(rig.emulator.requestCount(), 1);
    }
}

void TestCVoranIORequest::noManager_data()
{
    addProtocolRows();
}

void TestCVoranIORequest::noManager()
{
    QFETCH(int, protocol);
    // No manager ever takes the request, so the test owns and deletes it.
    std::unique_ptr<CIORequest> r(newCommand(protocol, 'T', '1', "AB"));
    QSignalSpy spy(r.get(), &CIORequest::finished);
    // exec without a manager returns false and emits finished once, before returning, with
    // ConnectError.
    QVERIFY(!r->exec());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), int(CIORequest::ConnectError));
    // The frame is built even though nothing is sent, with address 0xFF.
    QCOMPARE(frameOf(r.get()), frameFor(protocol, 0xFF, 'T', '1', "AB"));
}

void TestCVoranIORequest::address_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("address");
    for (const int protocol : {9, 7}) {
        // -1 (no address) goes out as 0xFF.
        QTest::addRow("v%d/none", protocol) << protocol << -1 << 0xFF;
        QTest::addRow("v%d/0", protocol) << protocol << 0 << 0;
        QTest::addRow("v%d/1", protocol) << protocol << 1 << 1;
        QTest::addRow("v%d/179", protocol) << protocol << 0xB3 << 0xB3;
        QTest::addRow("v%d/255", protocol) << protocol << 255 << 255;
        // 258 = 0x102 keeps its low byte, so the frame carries 2.
        QTest::addRow("v%d/258", protocol) << protocol << 258 << 2;
    }
}

void TestCVoranIORequest::address()
{
    QFETCH(int, protocol);
    QFETCH(int, target);
    QFETCH(int, address);
    Rig rig(ControllerEmulator::TcpLink);
    QVERIFY(rig.open());

    CIORequest *r = newCommand(protocol, 'V', '?');
    QSignalSpy *spy = rig.start(r, target);
    QVERIFY(spy->wait(5000));
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::NoError));

    const ControllerEmulator::Request seen = rig.emulator.lastRequest();
    QVERIFY(seen.valid);
    QCOMPARE(int(seen.address), address);
    // The protocol 7 second address field is always 0xFF here.
    if (protocol == 7)
        QCOMPARE(int(seen.address2), 0xFF);
    // The reply record echoes the address actually sent.
    QCOMPARE(replyOf(r).address, address);
}

void TestCVoranIORequest::exampleFrames_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("target");
    QTest::addColumn<char>("command");
    QTest::addColumn<char>("subcommand");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("v9/T1 AB") << 9 << 1 << 'T' << '1' << QByteArray("AB")
                              << QByteArray::fromHex("ffffb3d00154314142b4");
    QTest::newRow("v9/V? no payload") << 9 << 1 << 'V' << '?' << QByteArray()
                                      << QByteArray::fromHex("ffffb30001563fb4");
    QTest::newRow("v9/address B3") << 9 << 0xB3 << 'V' << '?' << QByteArray()
                                   << QByteArray::fromHex("ffffb300b201563fb4");
    QTest::newRow("v9/escaped payload") << 9 << 5 << 'x' << '!' << QByteArray::fromHex("b200b4")
                                        << QByteArray::fromHex("ffffb3c0057821b20000b202b4");
    QTest::newRow("v7/T1 AB") << 7 << 1 << 'T' << '1' << QByteArray("AB")
                              << QByteArray::fromHex("ffffff0230314646543141420346350d");
    QTest::newRow("v7/V? no address") << 7 << -1 << 'V' << '?' << QByteArray()
                                      << QByteArray::fromHex("ffffff0246464646563f0341440d");
}

// Pins the exact encoding for each row. The emulator must have received exactly these bytes and
// nothing else, and the request must hold the same frame.
void TestCVoranIORequest::exampleFrames()
{
    QFETCH(int, protocol);
    QFETCH(int, target);
    QFETCH(char, command);
    QFETCH(char, subcommand);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, frame);
    Rig rig(ControllerEmulator::TcpLink);
    QVERIFY(rig.open());

    CIORequest *r = newCommand(protocol, command, subcommand, payload);
    QSignalSpy *spy = rig.start(r, target);
    QVERIFY(spy->wait(5000));
    QCOMPARE(spy->at(0).at(0).toInt(), int(CIORequest::NoError));
    QCOMPARE(rig.emulator.receivedBytes(), frame);
    QCOMPARE(frameOf(r), frame);
}

VR_TEST_MAIN_CORE(TestCVoranIORequest)
#include "tst_cvoraniorequest.moc"
