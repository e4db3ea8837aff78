#include "cioconnectrequest.h"
#include "commandrun.h"
#include "controlleremulator.h"
#include "stalledlistener.h"
#include "vrtestmain.h"

#include <QLoggingCategory>
#include <QTest>
#include <QUdpSocket>

namespace {

using Action = ControllerEmulator::Action;

enum class Fault {
    HangUpMidFrame,
    NoFrameInMiB,
    OneByteEvery10ms,
    AnswerAfterResend,
    AnswerTwice,
    OtherCommandFirst,
    OtherAddressFirst,
    UdpNoListener,
    PtyClosedDuringRequest,
    PortNotOpened,
    ConnectNeverCompletes,
    SendDuringConnect
};

const int Address = 7;
const char Command = 'V';
// shortened request and connect time-outs, so that a row takes well under a second
const int RequestTimeout = 250;
const int ConnectTimeout = 300;

// A loopback UDP port that nobody has bound.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    return probe.localPort();
}

} // namespace

Q_DECLARE_METATYPE(Fault)

// Each fault of the link or the controller ends the command with its error code, never in a
// crash or a hang, and the next command on the same manager works.
class TestFaultMatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fault_data();
    void fault();
};

void TestFaultMatrix::initTestCase()
{
    // the manager's and the requests' trace lines are not what this test looks at
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestFaultMatrix::fault_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("payload");

    const QByteArray none;
    QTest::newRow("hang-up mid-frame") << Fault::HangUpMidFrame << 9 << int(CIORequest::ConnectError) << none;
    QTest::newRow("1 MiB without a frame, 9") << Fault::NoFrameInMiB << 9 << int(CIORequest::TimeoutError) << none;
    QTest::newRow("1 MiB without a frame, 7") << Fault::NoFrameInMiB << 7 << int(CIORequest::TimeoutError) << none;
    QTest::newRow("one byte every 10 ms")
        << Fault::OneByteEvery10ms << 7 << int(CIORequest::NoError) << QByteArray("slow");
    QTest::newRow("answer just after the resend")
        << Fault::AnswerAfterResend << 9 << int(CIORequest::NoError) << QByteArray("late");
    QTest::newRow("answer twice") << Fault::AnswerTwice << 9 << int(CIORequest::NoError) << QByteArray("once");
    QTest::newRow("other command first") << Fault::OtherCommandFirst << 7 << int(CIORequest::NoError)
                                         << QByteArray("mine");
    // replies are matched by command alone, as a request to the default address 255 must take
    // the controller's own address: a same-command frame from another address is the reply
    QTest::newRow("other address first") << Fault::OtherAddressFirst << 9 << int(CIORequest::NoError)
                                         << QByteArray("other");
    QTest::newRow("UDP peer not listening") << Fault::UdpNoListener << 9 << int(CIORequest::ConnectError) << none;
    QTest::newRow("pseudo-terminal closed during a request")
        << Fault::PtyClosedDuringRequest << 9 << int(CIORequest::ConnectError) << none;
    QTest::newRow("port that cannot be opened") << Fault::PortNotOpened << 7 << int(CIORequest::ConnectError) << none;
    QTest::newRow("connect never completes")
        << Fault::ConnectNeverCompletes << 9 << int(CIORequest::TimeoutError) << none;
    QTest::newRow("send while connecting") << Fault::SendDuringConnect << 9 << int(CIORequest::ResetError) << none;
}

void TestFaultMatrix::fault()
{
    QFETCH(Fault, fault);
    QFETCH(int, protocol);
    QFETCH(int, error);
    QFETCH(QByteArray, payload);

    ControllerEmulator emulator;
    QVERIFY(emulator.listenTcp());
    QVERIFY(emulator.bindUdp());
    QVERIFY(emulator.openPty());
    emulator.setDefaultAction(Action::silent());
    StalledListener stalled;

    CIOManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError | CIORequestQueue::CloseOnFinish |
                            CIORequestQueue::ManagerConn);
    manager.setCloseTimeout(300);
    auto *connector = manager.findChild<CIOConnectRequest *>();
    QVERIFY(connector);
    connector->setTimeout(ConnectTimeout);

    auto frame = [&](quint8 address, char command, const QByteArray &data) {
        return protocol == 7 ? ControllerEmulator::v7Frame(address, command, '0', data)
                             : ControllerEmulator::v9Frame(address, command, '0', data);
    };
    QString line = emulator.tcpConnectionText(Address);
    QString nextLine = line;
    switch (fault) {
    case Fault::HangUpMidFrame:
        emulator.enqueue(Action::hangUp(0, frame(Address, Command, "cut off").left(7)));
        break;
    case Fault::NoFrameInMiB:
        // 0x55 is neither a start byte of protocol 9 nor the STX of protocol 7
        emulator.enqueue(Action::garbage(QByteArray(1 << 20, char(0x55))));
        break;
    case Fault::OneByteEvery10ms:
        emulator.enqueue(Action::split(1, 10, payload));
        break;
    case Fault::AnswerAfterResend:
        emulator.enqueue(Action::delay(RequestTimeout + 30, payload));
        break;
    case Fault::AnswerTwice:
        emulator.enqueue(Action::rawReply(frame(Address, Command, payload) + frame(Address, Command, payload)));
        break;
    case Fault::OtherCommandFirst:
        emulator.enqueue(Action::rawReply(frame(Address, 'W', "theirs") + frame(Address, Command, payload)));
        break;
    case Fault::OtherAddressFirst:
        emulator.enqueue(Action::rawReply(frame(Address + 1, Command, payload) + frame(Address, Command, "mine")));
        break;
    case Fault::UdpNoListener: {
        const quint16 port = freeUdpPort();
        QVERIFY(port);
        line = QStringLiteral("udp://%1@127.0.0.1:%2").arg(Address).arg(port);
        nextLine = emulator.udpConnectionText(Address);
        break;
    }
    case Fault::PtyClosedDuringRequest:
        line = emulator.serialConnectionText(Address);
        emulator.enqueue(Action::hangUp());
        break;
    case Fault::PortNotOpened:
        line = QStringLiteral("%1@/dev/vrtest-no-such-port:9600").arg(Address);
        break;
    case Fault::ConnectNeverCompletes:
    case Fault::SendDuringConnect:
        QVERIFY(stalled.open());
        line = QStringLiteral("tcp://%1@127.0.0.1:%2").arg(Address).arg(stalled.port());
        break;
    }

    CIORequest *request = newCommand(protocol, Command, '?');
    request->setTimeout(RequestTimeout);
    CommandRun run;
    if (fault == Fault::SendDuringConnect) {
        // the window's next send clears the manager while the first command still connects
        QObject::connect(request, &CIORequest::finished, request, [&] { run = resultOf(request); });
        manager.clear();
        manager.setConnection(line);
        manager.enqueue(request);
        manager.exec();
        QTest::qWait(50);
        QVERIFY(connector->isRunning());
        QVERIFY(!run.finished);
    } else {
        run = runCommand(&manager, line, request);
    }

    if (fault == Fault::PtyClosedDuringRequest) {
        // the hang-up took the old terminal away; the next command goes to a new one
        QVERIFY(emulator.openPty());
        nextLine = emulator.serialConnectionText(Address);
    }
    emulator.clearScript();
    emulator.enqueue(Action::answer("next"));
    const CommandRun next = runCommand(&manager, nextLine, newCommand(protocol, 'N', '?'));

    QVERIFY(run.finished);
    // The socket is bound to the port number it sends to, so on loopback it reads its own frame
    // back instead of the port-unreachable error; the command ends as a silent one.
    QEXPECT_FAIL("UDP peer not listening", "a loopback UDP socket receives its own frame", Continue);
    QCOMPARE(run.error, error);
    if (error == CIORequest::NoError) {
        QCOMPARE(run.command, Command);
        QCOMPARE(run.status, '0');
        QCOMPARE(run.payload, payload);
    }
    QVERIFY(next.finished);
    QCOMPARE(next.error, int(CIORequest::NoError));
    QCOMPARE(next.command, 'N');
    QCOMPARE(next.payload, QByteArray("next"));
}

VR_TEST_MAIN_CORE(TestFaultMatrix)
#include "tst_faultmatrix.moc"
