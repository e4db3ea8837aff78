#include "commandrun.h"
#include "controlleremulator.h"
#include "vrtestmain.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>

namespace {

using Action = ControllerEmulator::Action;

const int Commands = 10000;
// each line serves this many commands in a row before the manager moves to the next one
const int LineBlock = 500;
// the device is left to its close time-out this often, so the next command connects again
const int ReconnectEvery = 100;
const int CloseTimeout = 10;
// the silent commands' own time-out; answered ones keep the default, so that a slow reply
// under the sanitizer never turns into a resend
const int SilentTimeout = 10;

enum class Outcome { Answer, Refuse, Silent, HangUp, NoReply };

int expectedError(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Refuse:
        return CIORequest::ReplyError;
    case Outcome::Silent:
        return CIORequest::TimeoutError;
    case Outcome::HangUp:
        return CIORequest::ConnectError;
    case Outcome::Answer:
    case Outcome::NoReply:
        break;
    }
    return CIORequest::NoError;
}

} // namespace

// Ten thousand commands on one manager: replies, error statuses, time-outs, hang-ups and
// reconnects over TCP, UDP and a pseudo-terminal, with no request left behind.
class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void manyCommandsOnOneManager();
};

void TestSoak::manyCommandsOnOneManager()
{
    // thousands of connect, resend and hang-up lines would bury a failure
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    ControllerEmulator emulator;
    QVERIFY(emulator.listenTcp());
    QVERIFY(emulator.bindUdp());
    QVERIFY(emulator.openPty());
    emulator.setDefaultAction(Action::silent());
    const QStringList lines = {emulator.tcpConnectionText(3), emulator.udpConnectionText(4),
                               emulator.serialConnectionText(5, 115200)};

    CIOManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError | CIORequestQueue::CloseOnFinish |
                            CIORequestQueue::ManagerConn);
    manager.setCloseTimeout(CloseTimeout);

    int live = 0;
    int peakLive = 0;
    QHash<int, int> errors;
    QRandomGenerator random(13);
    const int tcpConnectionsBefore = emulator.connectionCount();
    int tcpReconnects = 0;
    int framesSent = 0;

    for (int i = 0; i < Commands; ++i) {
        const int lineIndex = (i / LineBlock) % lines.size();
        const bool tcp = lineIndex == 0;
        if (i % ReconnectEvery == ReconnectEvery - 1) {
            QVERIFY(waitUntil([&] { return !manager.device(); }));
            if (tcp)
                ++tcpReconnects;
        }

        const int roll = int(random.bounded(100));
        Outcome outcome = Outcome::Answer;
        if (roll >= 97)
            outcome = Outcome::NoReply;
        else if (roll >= 96)
            outcome = tcp ? Outcome::HangUp : Outcome::Answer;
        else if (roll >= 94)
            outcome = Outcome::Silent;
        else if (roll >= 82)
            outcome = Outcome::Refuse;
        // the last command is always answered
        if (i == Commands - 1)
            outcome = Outcome::Answer;

        // the controller shares this thread: let it take in the last command's resend before
        // the script for this one is set, or it would answer that resend with it
        QVERIFY(waitUntil([&] { return emulator.requestCount() >= framesSent; }));
        QCOMPARE(emulator.requestCount(), framesSent);

        const int protocol = random.bounded(2) ? 9 : 7;
        const char command = char('A' + i % 26);
        const char status = char('1' + roll % 3);
        const QByteArray payload = QByteArray::number(i);
        emulator.clearScript();
        switch (outcome) {
        case Outcome::Answer:
            emulator.enqueue(Action::answer(payload));
            break;
        case Outcome::Refuse:
            emulator.enqueue(Action::refuse(status));
            break;
        case Outcome::HangUp:
            emulator.enqueue(Action::hangUp());
            break;
        case Outcome::Silent:
        case Outcome::NoReply:
            break;
        }

        CIORequest *request = newCommand(protocol, command, outcome == Outcome::NoReply ? '#' : '?');
        if (outcome == Outcome::Silent)
            request->setTimeout(SilentTimeout);
        ++live;
        peakLive = qMax(peakLive, live);
        connect(request, &QObject::destroyed, this, [&live] { --live; });

        const CommandRun run = runCommand(&manager, lines.at(lineIndex), request);
        QVERIFY2(run.finished, qPrintable(QStringLiteral("command %1 never finished").arg(i)));
        ++errors[run.error];
        // a silent controller gets the frame twice
        framesSent += outcome == Outcome::Silent ? 2 : 1;
        if (run.error != expectedError(outcome))
            qWarning() << "command" << i << "on" << lines.at(lineIndex) << "protocol" << protocol << "ended with"
                       << run.error;
        switch (outcome) {
        case Outcome::Answer:
            QCOMPARE(run.error, int(CIORequest::NoError));
            QCOMPARE(run.command, command);
            QCOMPARE(run.status, '0');
            QCOMPARE(run.payload, payload);
            break;
        case Outcome::Refuse:
            QCOMPARE(run.error, int(CIORequest::ReplyError));
            QCOMPARE(run.status, status);
            break;
        case Outcome::Silent:
            QCOMPARE(run.error, int(CIORequest::TimeoutError));
            break;
        case Outcome::HangUp:
            QCOMPARE(run.error, int(CIORequest::ConnectError));
            break;
        case Outcome::NoReply:
            QCOMPARE(run.error, int(CIORequest::NoError));
            QCOMPARE(run.status, '#');
            break;
        }
        // back in the event loop the request that the last clear let go is gone; only this one is left
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(live == 1, qPrintable(QStringLiteral("%1 requests alive after command %2").arg(live).arg(i)));
    }

    QVERIFY(errors.value(CIORequest::TimeoutError) > 0);
    QVERIFY(errors.value(CIORequest::ReplyError) > 0);
    QVERIFY(errors.value(CIORequest::ConnectError) > 0);
    QVERIFY(emulator.connectionCount() - tcpConnectionsBefore > tcpReconnects);
    QCOMPARE(peakLive, 2);

    manager.clear();
    QTRY_COMPARE(live, 0);
    // only the manager's own connect request stays
    QCOMPARE(manager.findChildren<CIORequest *>().size(), 1);
    QCOMPARE(manager.requestCount(), 0);
}

VR_TEST_MAIN_CORE(TestSoak)
#include "tst_soak.moc"
