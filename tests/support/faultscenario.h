#pragma once

#include "controlleremulator.h"
#include "ptypair.h"
#include "stalledlistener.h"

#include <QHostAddress>
#include <QTest>
#include <QUdpSocket>

// The faults of a link or a controller that a command must survive, each set up against the test
// controller; the manager's and the console window's fault tests share the table.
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
Q_DECLARE_METATYPE(Fault)

// What the command ends in, as the user is told it.
enum class FaultOutcome { Reply, NoConnection, NoAnswer, Reset };
Q_DECLARE_METATYPE(FaultOutcome)

// One end of a line: a socket end on loopback or a serial port name.
struct FaultLine
{
    enum Kind { Tcp, Udp, Serial };
    Kind kind = Tcp;
    QHostAddress host;
    quint16 port = 0;
    QString serialName;

    QString text(int address) const
    {
        if (kind == Serial)
            return QStringLiteral("%1@%2:9600").arg(address).arg(serialName);
        return QStringLiteral("%1://%2@%3:%4")
            .arg(kind == Udp ? QStringLiteral("udp") : QStringLiteral("tcp"))
            .arg(address)
            .arg(host.toString())
            .arg(port);
    }
};

// One row of the table, read from the running test's data.
struct FaultRow
{
    Fault fault = Fault::HangUpMidFrame;
    int protocol = 9;
    FaultOutcome outcome = FaultOutcome::Reply;
    QByteArray payload;

    static FaultRow current()
    {
        QFETCH(Fault, fault);
        QFETCH(int, protocol);
        QFETCH(FaultOutcome, outcome);
        QFETCH(QByteArray, payload);
        return FaultRow{fault, protocol, outcome, payload};
    }
};

// The test controller on all three links, scripted for one fault.
class FaultScenario
{
public:
    static constexpr int Address = 7;
    static constexpr char Command = 'V';
    static constexpr char NextCommand = 'N';
    // shortened request and connect time-outs, so that a row takes well under a second
    static constexpr int RequestTimeout = 250;
    static constexpr int ConnectTimeout = 300;

    // The rows: fault, protocol, outcome and, for a reply, its payload.
    static void addRows()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<FaultOutcome>("outcome");
        QTest::addColumn<QByteArray>("payload");

        const QByteArray none;
        QTest::newRow("hang-up mid-frame") << Fault::HangUpMidFrame << 9 << FaultOutcome::NoConnection << none;
        QTest::newRow("1 MiB without a frame, 9") << Fault::NoFrameInMiB << 9 << FaultOutcome::NoAnswer << none;
        QTest::newRow("1 MiB without a frame, 7") << Fault::NoFrameInMiB << 7 << FaultOutcome::NoAnswer << none;
        QTest::newRow("one byte every 10 ms")
            << Fault::OneByteEvery10ms << 7 << FaultOutcome::Reply << QByteArray("slow");
        QTest::newRow("answer just after the resend")
            << Fault::AnswerAfterResend << 9 << FaultOutcome::Reply << QByteArray("late");
        QTest::newRow("answer twice") << Fault::AnswerTwice << 9 << FaultOutcome::Reply << QByteArray("once");
        QTest::newRow("other command first")
            << Fault::OtherCommandFirst << 7 << FaultOutcome::Reply << QByteArray("mine");
        // replies are matched by command alone, as a request to the default address 255 must take
        // the controller's own address: a same-command frame from another address is the reply
        QTest::newRow("other address first")
            << Fault::OtherAddressFirst << 9 << FaultOutcome::Reply << QByteArray("other");
        QTest::newRow("UDP peer not listening") << Fault::UdpNoListener << 9 << FaultOutcome::NoConnection << none;
        QTest::newRow("pseudo-terminal closed during a request")
            << Fault::PtyClosedDuringRequest << 9 << FaultOutcome::NoConnection << none;
        QTest::newRow("port that cannot be opened") << Fault::PortNotOpened << 7 << FaultOutcome::NoConnection << none;
        QTest::newRow("connect never completes") << Fault::ConnectNeverCompletes << 9 << FaultOutcome::NoAnswer << none;
        QTest::newRow("send while connecting") << Fault::SendDuringConnect << 9 << FaultOutcome::Reset << none;
    }

    ControllerEmulator *emulator() { return &m_controller; }

    // Opens the controller's links, scripts it for the row's fault and picks the line of the
    // faulty command and of the next one; false when the fault could not be set up.
    bool prepare(const FaultRow &row)
    {
        if (!m_controller.listenTcp() || !m_controller.bindUdp() || !m_controller.openPty())
            return false;
        return prepare(row.fault, row.protocol, row.payload);
    }

private:
    bool prepare(Fault fault, int protocol, const QByteArray &payload)
    {
        using Action = ControllerEmulator::Action;
        m_fault = fault;
        m_emulator->clearScript();
        m_emulator->setDefaultAction(Action::silent());
        auto frame = [protocol](quint8 address, char command, const QByteArray &data) {
            return protocol == 7 ? ControllerEmulator::v7Frame(address, command, '0', data)
                                 : ControllerEmulator::v9Frame(address, command, '0', data);
        };
        m_line = socketLine(FaultLine::Tcp, m_emulator->tcpAddress(), m_emulator->tcpPort());
        m_next = m_line;
        switch (fault) {
        case Fault::HangUpMidFrame:
            m_emulator->enqueue(Action::hangUp(0, frame(Address, Command, "cut off").left(7)));
            break;
        case Fault::NoFrameInMiB:
            // 0x55 is neither the start byte of protocol 9 nor the STX of protocol 7
            m_emulator->enqueue(Action::garbage(QByteArray(1 << 20, char(0x55))));
            break;
        case Fault::OneByteEvery10ms:
            m_emulator->enqueue(Action::split(1, 10, payload));
            break;
        case Fault::AnswerAfterResend:
            m_emulator->enqueue(Action::delay(RequestTimeout + 30, payload));
            break;
        case Fault::AnswerTwice:
            m_emulator->enqueue(Action::rawReply(frame(Address, Command, payload) + frame(Address, Command, payload)));
            break;
        case Fault::OtherCommandFirst:
            m_emulator->enqueue(Action::rawReply(frame(Address, 'W', "theirs") + frame(Address, Command, payload)));
            break;
        case Fault::OtherAddressFirst:
            m_emulator->enqueue(
                Action::rawReply(frame(Address + 1, Command, payload) + frame(Address, Command, "mine")));
            break;
        case Fault::UdpNoListener: {
            QUdpSocket probe;
            if (!probe.bind(QHostAddress(QHostAddress::LocalHost), 0))
                return false;
            // nobody is bound there once the probe is gone
            m_line = socketLine(FaultLine::Udp, QHostAddress(QHostAddress::LocalHost), probe.localPort());
            m_next = socketLine(FaultLine::Udp, m_emulator->udpAddress(), m_emulator->udpPort());
            break;
        }
        case Fault::PtyClosedDuringRequest:
            m_line = serialLine(m_emulator->ptyPath());
            m_emulator->enqueue(Action::hangUp());
            break;
        case Fault::PortNotOpened: {
            // a terminal that was there and is gone, as an unplugged adapter
            PtyPair gone;
            if (!gone.open())
                return false;
            m_line = serialLine(gone.slavePath());
            gone.closeMaster();
            break;
        }
        case Fault::ConnectNeverCompletes:
        case Fault::SendDuringConnect:
            if (!m_stalled.open())
                return false;
            m_line = socketLine(FaultLine::Tcp, QHostAddress(QHostAddress::LocalHost), m_stalled.port());
            break;
        }
        return true;
    }

public:
    // Between the faulty command and the next: a hung-up terminal is replaced by a new one, and
    // the controller answers the next command with "next".
    bool prepareNext()
    {
        if (m_fault == Fault::PtyClosedDuringRequest) {
            if (!m_emulator->openPty())
                return false;
            m_next = serialLine(m_emulator->ptyPath());
        }
        m_emulator->clearScript();
        m_emulator->enqueue(ControllerEmulator::Action::answer("next"));
        return true;
    }

    // The faulty command's own time-out, or 0 to keep the default: a reply sent a byte at a time
    // takes longer than the short one, and a resend would drop what came so far.
    int requestTimeout() const { return m_fault == Fault::OneByteEvery10ms ? 0 : RequestTimeout; }

    FaultLine line() const { return m_line; }
    FaultLine nextLine() const { return m_next; }

private:
    static FaultLine socketLine(FaultLine::Kind kind, const QHostAddress &host, quint16 port)
    {
        FaultLine line;
        line.kind = kind;
        line.host = host;
        line.port = port;
        return line;
    }

    static FaultLine serialLine(const QString &name)
    {
        FaultLine line;
        line.kind = FaultLine::Serial;
        line.serialName = name;
        return line;
    }

    ControllerEmulator m_controller;
    ControllerEmulator *m_emulator = &m_controller;
    StalledListener m_stalled;
    Fault m_fault = Fault::HangUpMidFrame;
    FaultLine m_line;
    FaultLine m_next;
};
