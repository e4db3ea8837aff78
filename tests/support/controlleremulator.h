#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>

class PtyPair;
class QTcpServer;
class QTcpSocket;
class QUdpSocket;

// Test controller at the far end of a TCP, UDP or pseudo-terminal link: it decodes protocol 7 and 9
// requests with its own codec and answers them as the test scripts it.
class ControllerEmulator : public QObject
{
    Q_OBJECT

public:
    enum Protocol { Protocol7 = 7, Protocol9 = 9 };
    Q_ENUM(Protocol)
    enum Link { NoLink = 0, TcpLink = 1, UdpLink = 2, SerialLink = 3 };
    Q_ENUM(Link)

    // One decoded request frame. Frames with a wrong CRC, checksum or digits are recorded with
    // valid false and, like a controller would, left unanswered.
    struct Request
    {
        Protocol protocol = Protocol9;
        Link link = NoLink;
        quint8 address = 0;
        quint8 address2 = 0; // protocol 7 only
        char command = 0;
        char subcommand = 0;
        QByteArray payload;
        QByteArray frame; // the frame bytes as received, preamble included
        bool valid = false;
        qint64 time = 0; // ms since the emulator was created
    };

    // What to do with one request. Every kind may be delayed (delayMs), preceded by other bytes (on UDP an
    // empty lead is an empty datagram), and every reply may be sent in pieces (pieceSize bytes,
    // pieceDelayMs apart).
    struct Action
    {
        enum Kind { Answer = 0, Refuse = 1, Silent = 2, Garbage = 3, RawReply = 4, Split = 5, Delay = 6, HangUp = 7 };

        Kind kind = Answer;
        char status = '0';
        QByteArray payload; // of the reply frame
        QByteArray bytes;   // sent as they are by Garbage and RawReply
        int delayMs = 0;
        int pieceSize = 0;
        int pieceDelayMs = 0;
        bool lead = false;
        QByteArray leadBytes; // sent leadGapMs before the rest of the action
        int leadGapMs = 0;

        static Action answer(const QByteArray &payload = QByteArray(), char status = '0');
        static Action refuse(char status = '1');
        static Action silent();
        static Action garbage(const QByteArray &bytes);
        static Action rawReply(const QByteArray &bytes);
        static Action split(int pieceSize, int pieceDelayMs, const QByteArray &payload = QByteArray(),
                            char status = '0');
        static Action delay(int ms, const QByteArray &payload = QByteArray(), char status = '0');
        static Action hangUp(int delayMs = 0);

        Action after(int ms) const;
        Action inPieces(int size, int gapMs) const;
        Action precededBy(const QByteArray &bytes, int gapMs) const;
    };

    explicit ControllerEmulator(QObject *parent = nullptr);
    ~ControllerEmulator() override;

    // Only loopback addresses are accepted. The UDP default stays off 127.0.0.1, the clients' source
    // address: a client bound to the emulator's port number must never receive its own datagrams.
    bool listenTcp(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    bool bindUdp(const QHostAddress &address = QHostAddress(QStringLiteral("127.0.0.2")), quint16 port = 0);
    // Opens a fresh pseudo-terminal, closing an earlier one; its slave path is the serial port name.
    bool openPty();

    quint16 tcpPort() const;
    QHostAddress tcpAddress() const;
    quint16 udpPort() const;
    QHostAddress udpAddress() const;
    QString ptyPath() const;
    PtyPair *pty() const { return m_pty; }

    // Connection texts for the code under test; a negative address leaves the address out.
    QString tcpConnectionText(int address = -1) const;
    QString udpConnectionText(int address = -1) const;
    QString serialConnectionText(int address = -1, int baudRate = 9600) const;

    void enqueue(const Action &action);
    void enqueue(const QList<Action> &actions);
    void setDefaultAction(const Action &action) { m_defaultAction = action; }
    Action defaultAction() const { return m_defaultAction; }
    int pendingActions() const { return m_script.size(); }
    void clearScript() { m_script.clear(); }

    QList<Request> requests() const { return m_requests; }
    Request lastRequest() const { return m_requests.isEmpty() ? Request() : m_requests.last(); }
    int requestCount() const { return m_requests.size(); }
    QList<QByteArray> receivedChunks() const { return m_chunks; }
    QByteArray receivedBytes() const;
    QList<QByteArray> sentChunks() const { return m_sent; }
    int connectionCount() const { return m_connectionCount; }
    void clearRecords();

    // Sends bytes now, outside any script: to the peer that sent the latest bytes, or on a given link.
    bool send(const QByteArray &bytes);
    bool send(Link link, const QByteArray &bytes);
    // Drops every TCP connection and hangs up the pseudo-terminal.
    void hangUp();

    static quint8 crc8(const QByteArray &data);
    static QByteArray v9Frame(quint8 address, char command, char status, const QByteArray &payload = QByteArray(),
                              bool badCrc = false);
    static QByteArray v7Frame(quint8 address, char command, char status, const QByteArray &payload = QByteArray(),
                              bool badChecksum = false, quint8 address2 = 0xFF);

signals:
    void requestReceived(int index);
    void bytesReceived(const QByteArray &bytes);
    void clientConnected();

private:
    struct Peer
    {
        Link link = NoLink;
        QPointer<QTcpSocket> socket;
        QHostAddress address;
        quint16 port = 0;
    };

    void acceptConnections();
    void readTcp(QTcpSocket *socket);
    void readUdp();
    void readPty();
    void receive(const Peer &peer, QByteArray *buffer, const QByteArray &bytes);
    void handle(const Peer &peer, Request request);
    void perform(const Peer &peer, const Request &request, const Action &action);
    void sendPieces(const Peer &peer, const QByteArray &bytes, int pieceSize, int gapMs);
    bool write(const Peer &peer, const QByteArray &bytes);
    void hangUp(const Peer &peer);

    QTcpServer *m_server = nullptr;
    QUdpSocket *m_udp = nullptr;
    PtyPair *m_pty = nullptr;
    QHash<QTcpSocket *, QByteArray> m_tcpBuffers;
    QByteArray m_ptyBuffer;
    Peer m_lastPeer;
    Peer m_lastTcpPeer;
    Peer m_lastUdpPeer;
    QQueue<Action> m_script;
    Action m_defaultAction;
    QList<Request> m_requests;
    QList<QByteArray> m_chunks;
    QList<QByteArray> m_sent;
    int m_connectionCount = 0;
    QElapsedTimer m_clock;
};

Q_DECLARE_METATYPE(ControllerEmulator::Request)
Q_DECLARE_METATYPE(ControllerEmulator::Action)
