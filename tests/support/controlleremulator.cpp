/*
 * A fake controller on loopback TCP, loopback UDP or a pseudo-terminal. Bytes from any link go
 * through receive(), which appends them to a buffer (one per TCP socket, a fresh one for each
 * datagram, one for the pty) and lets deframe() pull out complete protocol 9 or protocol 7 frames.
 * Every frame is recorded; each valid one that expects a reply is answered with the next scripted
 * Action, or with the default action once the script is empty. perform() builds the reply with
 * v7Frame or v9Frame from the request's own address and command, and handles delays, leading
 * bytes, replies sent in pieces and hang-ups through timers. write() records every reply it sends
 * in full.
 */
#include "controlleremulator.h"

#include "ptypair.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace {

const char Etx = 0x03;
const char Cr = 0x0D;
// Any body byte from Escape to End is sent as Escape followed by its distance from Escape, 00 to
// 02.
const quint8 Escape = 0xB2;
const quint8 Start = 0xB3;
const quint8 End = 0xB4;

const QByteArray v9Preamble("\xFF\xFF\xB3", 3);
const QByteArray v7Preamble("\xFF\xFF\xFF\x02", 4);

QByteArray hexPair(quint8 value)
{
    // Upper-case digits, for example 0x5A gives "5A".
    static const char digits[] = "0123456789ABCDEF";
    QByteArray pair(2, '0');
    pair[0] = digits[value >> 4];
    pair[1] = digits[value & 0x0F];
    return pair;
}

// Requests must carry proper upper-case digits; anything else marks the frame as bad.
bool readHexPair(const char *pair, quint8 *value)
{
    // Lower-case digits are rejected as well, so a request written with them counts as invalid.
    int result = 0;
    for (int i = 0; i < 2; ++i) {
        const char c = pair[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        result = result * 16 + digit;
    }
    *value = quint8(result);
    return true;
}

// The body is CRC byte, address, command, status or subcommand, then payload. The CRC covers
// everything after its own byte, but is 0 when the body has no payload.
quint8 bodyCrc(const QByteArray &body)
{
    return body.size() <= 4 ? 0 : ControllerEmulator::crc8(body.mid(1));
}

QString addressPrefix(int address)
{
    // A negative address leaves the prefix out of the connection text.
    return address >= 0 ? QString::number(address) + QLatin1Char('@') : QString();
}

QString urlHost(const QHostAddress &address)
{
    const QString text = address.toString();
    // IPv6 hosts are bracketed for the URL form, as in [::1].
    return address.protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + text + QLatin1Char(']') : text;
}

enum class Deframe { NeedMore, Frame };

// Takes the first complete frame of either protocol out of the front of buffer; bytes in front of
// it are dropped. Only a full preamble opens a frame, so stray start bytes in noise are skipped.
Deframe deframe(QByteArray *buffer, ControllerEmulator::Request *request)
{
    const QByteArray &data = *buffer;
    const int n = data.size();
    const int at9 = data.indexOf(v9Preamble);
    const int at7 = data.indexOf(v7Preamble);
    if (at9 < 0 && at7 < 0) {
        // A preamble may be cut in two; keep a possible beginning of one.
        if (n > 3)
            buffer->remove(0, n - 3);
        return Deframe::NeedMore;
    }
    // The earlier of the two preambles decides the protocol.
    const int start = at7 < 0 || (at9 >= 0 && at9 < at7) ? at9 : at7;
    *request = ControllerEmulator::Request();

    if (start == at9) {
        QByteArray body;
        bool valid = true;
        int i = start + v9Preamble.size();
        for (;; ++i) {
            // NeedMore leaves the buffer untouched, so the next call scans the same frame again
            // from its preamble.
            if (i >= n)
                return Deframe::NeedMore;
            const quint8 b = quint8(data.at(i));
            if (b == End)
                break;
            if (b == Escape) {
                if (i + 1 >= n)
                    return Deframe::NeedMore;
                const quint8 x = quint8(data.at(++i));
                if (x > 0x02)
                    valid = false; // only 00, 01 and 02 are ever sent after the escape byte
                // Adding Escape back restores the byte: B2 followed by 01 gives B3.
                body.append(char(quint8(x + Escape)));
                continue;
            }
            if (b == Start)
                valid = false; // an unescaped start byte inside a frame
            body.append(char(b));
        }
        const int consumed = i + 1;
        request->protocol = ControllerEmulator::Protocol9;
        request->frame = data.mid(start, consumed - start);
        // The request fields are filled only when the body holds at least a CRC, address, command
        // and subcommand; the frame is consumed either way.
        if (body.size() >= 4) {
            request->address = quint8(body.at(1));
            request->command = body.at(2);
            request->subcommand = body.at(3);
            request->payload = body.mid(4);
            request->valid = valid && quint8(body.at(0)) == bodyCrc(body);
        }
        buffer->remove(0, consumed);
        return Deframe::Frame;
    }

    const int header = start + v7Preamble.size();
    // Six bytes follow the preamble before any payload: two hex address pairs, the command and the
    // subcommand.
    if (n < header + 6)
        return Deframe::NeedMore;
    // The first ETX after those six bytes ends the payload, so a payload byte 0x03 would end it
    // early; two checksum digits and a CR follow, hence etx + 4.
    const int etx = data.indexOf(Etx, header + 6);
    if (etx < 0 || n < etx + 4)
        return Deframe::NeedMore;
    const int consumed = etx + 4;
    bool valid = readHexPair(data.constData() + header, &request->address) &&
                 readHexPair(data.constData() + header + 2, &request->address2);
    request->protocol = ControllerEmulator::Protocol7;
    request->command = data.at(header + 4);
    request->subcommand = data.at(header + 5);
    request->payload = data.mid(header + 6, etx - header - 6);
    request->frame = data.mid(start, consumed - start);
    quint8 sum = 0;
    // The checksum is the byte sum mod 256 of the address digits, command, subcommand and payload.
    for (int i = header; i < etx; ++i)
        sum = quint8(sum + quint8(data.at(i)));
    quint8 checksum = 0;
    valid = valid && readHexPair(data.constData() + etx + 1, &checksum) && checksum == sum;
    // A frame that ends in anything other than CR is still consumed, but marked invalid.
    request->valid = valid && data.at(etx + 3) == Cr;
    buffer->remove(0, consumed);
    return Deframe::Frame;
}

} // namespace

ControllerEmulator::Action ControllerEmulator::Action::answer(const QByteArray &payload, char status)
{
    Action action;
    action.kind = Answer;
    action.status = status;
    action.payload = payload;
    return action;
}

ControllerEmulator::Action ControllerEmulator::Action::refuse(char status)
{
    Action action;
    action.kind = Refuse;
    action.status = status;
    return action;
}

ControllerEmulator::Action ControllerEmulator::Action::silent()
{
    Action action;
    action.kind = Silent;
    return action;
}

ControllerEmulator::Action ControllerEmulator::Action::garbage(const QByteArray &bytes)
{
    Action action;
    action.kind = Garbage;
    action.bytes = bytes;
    return action;
}

ControllerEmulator::Action ControllerEmulator::Action::rawReply(const QByteArray &bytes)
{
    Action action;
    action.kind = RawReply;
    action.bytes = bytes;
    return action;
}

ControllerEmulator::Action ControllerEmulator::Action::split(int pieceSize, int pieceDelayMs, const QByteArray &payload,
                                                             char status)
{
    // Split and Delay differ from Answer only in their kind and their timing fields; perform()
    // builds the same reply frame for all of them.
    Action action = answer(payload, status).inPieces(pieceSize, pieceDelayMs);
    action.kind = Split;
    return action;
}

ControllerEmulator::Action ControllerEmulator::Action::delay(int ms, const QByteArray &payload, char status)
{
    Action action = answer(payload, status).after(ms);
    action.kind = Delay;
    return action;
}

ControllerEmulator::Action ControllerEmulator::Action::hangUp(int delayMs)
{
    Action action;
    action.kind = HangUp;
    action.delayMs = delayMs;
    return action;
}

ControllerEmulator::Action ControllerEmulator::Action::after(int ms) const
{
    // The modifiers return changed copies, so they chain: answer().after(100).inPieces(3, 10).
    Action action = *this;
    action.delayMs = ms;
    return action;
}

ControllerEmulator::Action ControllerEmulator::Action::inPieces(int size, int gapMs) const
{
    Action action = *this;
    action.pieceSize = size;
    action.pieceDelayMs = gapMs;
    return action;
}

ControllerEmulator::Action ControllerEmulator::Action::precededBy(const QByteArray &bytes, int gapMs) const
{
    Action action = *this;
    action.lead = true;
    action.leadBytes = bytes;
    action.leadGapMs = gapMs;
    return action;
}

ControllerEmulator::ControllerEmulator(QObject *parent) : QObject(parent)
{
    m_clock.start();
}

ControllerEmulator::~ControllerEmulator()
{
    // Sockets going down must not call back into a half-destroyed emulator.
    const QList<QTcpSocket *> sockets = m_tcpBuffers.keys();
    for (QTcpSocket *socket : sockets) {
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
    }
    delete m_server;
    delete m_udp;
    delete m_pty;
}

bool ControllerEmulator::listenTcp(const QHostAddress &address, quint16 port)
{
    // Only a loopback address is accepted, and only one server. A failed listen deletes the
    // server, so a later call can try again.
    if (!address.isLoopback() || m_server)
        return false;
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &ControllerEmulator::acceptConnections);
    if (m_server->listen(address, port))
        return true;
    delete m_server;
    m_server = nullptr;
    return false;
}

bool ControllerEmulator::bindUdp(const QHostAddress &address, quint16 port)
{
    if (!address.isLoopback() || m_udp)
        return false;
    m_udp = new QUdpSocket(this);
    connect(m_udp, &QUdpSocket::readyRead, this, &ControllerEmulator::readUdp);
    // The code under test binds its socket to this port number on every address; Qt 5 sets no address
    // reuse for its bind mode, so that bind fails here and the client sends from a free port, which
    // replies go to. Sharing still lets a test client that asks for reuse take the same port.
    if (m_udp->bind(address, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        return true;
    // A failed bind deletes the socket, so bindUdp can be called again.
    delete m_udp;
    m_udp = nullptr;
    return false;
}

bool ControllerEmulator::openPty()
{
    // Opening again replaces the old pty and drops any half-received bytes.
    delete m_pty;
    m_ptyBuffer.clear();
    m_pty = new PtyPair(this);
    if (!m_pty->open()) {
        delete m_pty;
        m_pty = nullptr;
        return false;
    }
    connect(m_pty, &PtyPair::readyRead, this, &ControllerEmulator::readPty);
    return true;
}

quint16 ControllerEmulator::tcpPort() const
{
    return m_server ? m_server->serverPort() : 0;
}

QHostAddress ControllerEmulator::tcpAddress() const
{
    return m_server ? m_server->serverAddress() : QHostAddress();
}

quint16 ControllerEmulator::udpPort() const
{
    return m_udp ? m_udp->localPort() : 0;
}

QHostAddress ControllerEmulator::udpAddress() const
{
    return m_udp ? m_udp->localAddress() : QHostAddress();
}

QString ControllerEmulator::ptyPath() const
{
    return m_pty ? m_pty->slavePath() : QString();
}

QString ControllerEmulator::tcpConnectionText(int address) const
{
    return QStringLiteral("tcp://%1%2:%3").arg(addressPrefix(address), urlHost(tcpAddress())).arg(tcpPort());
}

QString ControllerEmulator::udpConnectionText(int address) const
{
    return QStringLiteral("udp://%1%2:%3").arg(addressPrefix(address), urlHost(udpAddress())).arg(udpPort());
}

QString ControllerEmulator::serialConnectionText(int address, int baudRate) const
{
    // The address prefix, the pty slave path and the baud rate, with no scheme.
    return QStringLiteral("%1%2:%3").arg(addressPrefix(address), ptyPath()).arg(baudRate);
}

void ControllerEmulator::enqueue(const Action &action)
{
    // Scripted actions are used in order, one for each request that is answered.
    m_script.enqueue(action);
}

void ControllerEmulator::enqueue(const QList<Action> &actions)
{
    for (const Action &action : actions)
        m_script.enqueue(action);
}

QByteArray ControllerEmulator::receivedBytes() const
{
    QByteArray all;
    for (const QByteArray &chunk : m_chunks)
        all.append(chunk);
    return all;
}

void ControllerEmulator::clearRecords()
{
    // Only the records are reset; the script, the default action and the link buffers stay.
    m_requests.clear();
    m_chunks.clear();
    m_sent.clear();
    m_connectionCount = 0;
}

bool ControllerEmulator::send(const QByteArray &bytes)
{
    // Goes to whichever peer last sent bytes, on any link.
    return write(m_lastPeer, bytes);
}

bool ControllerEmulator::send(Link link, const QByteArray &bytes)
{
    switch (link) {
    case TcpLink:
        return write(m_lastTcpPeer, bytes);
    case UdpLink:
        return write(m_lastUdpPeer, bytes);
    // The pty has a single peer, so it needs no address.
    case SerialLink: {
        Peer peer;
        peer.link = SerialLink;
        return write(peer, bytes);
    }
    case NoLink:
        break;
    }
    return false;
}

void ControllerEmulator::hangUp()
{
    const QList<QTcpSocket *> sockets = m_tcpBuffers.keys();
    // Closing a socket fires its disconnected handler, which removes the buffer and deletes the
    // socket later.
    for (QTcpSocket *socket : sockets)
        socket->close();
    if (m_pty)
        m_pty->closeMaster();
    m_ptyBuffer.clear();
}

quint8 ControllerEmulator::crc8(const QByteArray &data)
{
    // Bit by bit on purpose: the code under test uses a table.
    quint8 crc = 0xFF;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x31) : quint8(crc << 1);
    }
    return data.isEmpty() ? 0 : quint8(crc ^ 0xFF);
}

QByteArray ControllerEmulator::v9Frame(quint8 address, char command, char status, const QByteArray &payload,
                                       bool badCrc)
{
    QByteArray body;
    // A placeholder for the CRC byte, which is computed over the rest of the body and written back
    // below.
    body.append(char(0));
    body.append(char(address));
    body.append(command);
    body.append(status);
    body.append(payload);
    quint8 crc = bodyCrc(body);
    if (badCrc)
        crc ^= 0x5A;
    body[0] = char(crc);

    QByteArray frame = v9Preamble;
    for (const char c : qAsConst(body)) {
        const quint8 b = quint8(c);
        // The CRC byte is escaped like any other body byte.
        if (b >= Escape && b <= End) {
            frame.append(char(Escape));
            frame.append(char(b - Escape));
        } else {
            frame.append(c);
        }
    }
    frame.append(char(End));
    return frame;
}

QByteArray ControllerEmulator::v7Frame(quint8 address, char command, char status, const QByteArray &payload,
                                       bool badChecksum, quint8 address2)
{
    // The addresses are sent as ASCII hex and summed as such: address 5 adds the characters '0'
    // and '5'.
    QByteArray summed = hexPair(address) + hexPair(address2);
    summed.append(command);
    summed.append(status);
    summed.append(payload);
    quint8 sum = 0;
    for (const char c : qAsConst(summed))
        sum = quint8(sum + quint8(c));
    if (badChecksum)
        sum ^= 0x5A;
    return v7Preamble + summed + Etx + hexPair(sum) + Cr;
}

void ControllerEmulator::acceptConnections()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Small frames go out at once instead of waiting to be merged.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_tcpBuffers.insert(socket, QByteArray());
        ++m_connectionCount;
        m_lastTcpPeer.link = TcpLink;
        m_lastTcpPeer.socket = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readTcp(socket); });
        // The buffer is dropped before deleteLater, so readTcp ignores any bytes still signalled
        // for this socket.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_tcpBuffers.remove(socket);
            socket->deleteLater();
        });
        emit clientConnected();
    }
}

void ControllerEmulator::readTcp(QTcpSocket *socket)
{
    // Bytes from a socket already removed after a disconnect are ignored.
    if (!m_tcpBuffers.contains(socket))
        return;
    Peer peer;
    peer.link = TcpLink;
    peer.socket = socket;
    m_lastTcpPeer = peer;
    receive(peer, &m_tcpBuffers[socket], socket->readAll());
}

void ControllerEmulator::readUdp()
{
    // Reads every pending datagram. m_udp is checked on each pass, as handling a frame runs more
    // code before the next read.
    while (m_udp && m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp->receiveDatagram();
        Peer peer;
        peer.link = UdpLink;
        peer.address = datagram.senderAddress();
        peer.port = quint16(datagram.senderPort());
        m_lastUdpPeer = peer;
        // A datagram stands alone: a frame never continues into the next one.
        QByteArray buffer;
        receive(peer, &buffer, datagram.data());
    }
}

void ControllerEmulator::readPty()
{
    Peer peer;
    peer.link = SerialLink;
    receive(peer, &m_ptyBuffer, m_pty->readAll());
}

void ControllerEmulator::receive(const Peer &peer, QByteArray *buffer, const QByteArray &bytes)
{
    // An empty read changes nothing, not even the last peer.
    if (bytes.isEmpty())
        return;
    m_lastPeer = peer;
    m_chunks.append(bytes);
    buffer->append(bytes);
    // Take every frame out first: answering may hang up and so drop the buffer.
    QList<Request> frames;
    Request request;
    while (deframe(buffer, &request) == Deframe::Frame) {
        request.link = peer.link;
        request.time = m_clock.elapsed();
        frames.append(request);
    }
    // Emitted after the frames are taken out but before any of them is answered.
    emit bytesReceived(bytes);
    for (const Request &frame : qAsConst(frames))
        handle(peer, frame);
}

void ControllerEmulator::handle(const Peer &peer, Request request)
{
    // Every frame is recorded, invalid ones too, and the signal carries its index in requests().
    m_requests.append(request);
    emit requestReceived(m_requests.size() - 1);
    // A controller ignores bad frames and does not answer commands sent as needing no reply.
    if (!request.valid || request.subcommand == '#')
        return;
    // The script is used up only by frames that get an answer, so ignored frames do not shift the
    // actions.
    const Action action = m_script.isEmpty() ? m_defaultAction : m_script.dequeue();
    perform(peer, request, action);
}

void ControllerEmulator::perform(const Peer &peer, const Request &request, const Action &action)
{
    // The delay comes first: the same action runs again after the timer with its delay set to
    // zero.
    if (action.delayMs > 0) {
        QTimer::singleShot(action.delayMs, this,
                           [this, peer, request, action] { perform(peer, request, action.after(0)); });
        return;
    }
    if (action.lead) {
        // The lead bytes go out at once; the rest of the action follows after the lead gap,
        // through the delay path above.
        write(peer, action.leadBytes);
        Action rest = action;
        rest.lead = false;
        perform(peer, request, rest.after(action.leadGapMs));
        return;
    }
    QByteArray reply;
    switch (action.kind) {
    case Action::Answer:
    case Action::Refuse:
    case Action::Split:
    case Action::Delay:
        // The reply echoes the request's protocol, address and command, with the action's status
        // where the subcommand was.
        reply = request.protocol == Protocol7
                    ? v7Frame(request.address, request.command, action.status, action.payload, false, request.address2)
                    : v9Frame(request.address, request.command, action.status, action.payload);
        break;
    case Action::Garbage:
    case Action::RawReply:
        reply = action.bytes;
        break;
    case Action::Silent:
        return;
    case Action::HangUp:
        hangUp(peer);
        return;
    }
    // A positive piece size splits even garbage and raw replies.
    if (action.pieceSize > 0)
        sendPieces(peer, reply, action.pieceSize, action.pieceDelayMs);
    else
        write(peer, reply);
}

void ControllerEmulator::sendPieces(const Peer &peer, const QByteArray &bytes, int pieceSize, int gapMs)
{
    if (bytes.isEmpty())
        return;
    // A 10-byte reply in pieces of 4 goes out as 4, 4 and 2 bytes, each later piece on its own
    // timer.
    write(peer, bytes.left(pieceSize));
    const QByteArray rest = bytes.mid(pieceSize);
    if (!rest.isEmpty())
        QTimer::singleShot(gapMs, this,
                           [this, peer, rest, pieceSize, gapMs] { sendPieces(peer, rest, pieceSize, gapMs); });
}

bool ControllerEmulator::write(const Peer &peer, const QByteArray &bytes)
{
    bool written = false;
    switch (peer.link) {
    case TcpLink:
        if (peer.socket && peer.socket->state() == QAbstractSocket::ConnectedState)
            written = peer.socket->write(bytes) == bytes.size();
        break;
    case UdpLink:
        if (m_udp)
            written = m_udp->writeDatagram(bytes, peer.address, peer.port) == bytes.size();
        break;
    case SerialLink:
        if (m_pty && m_pty->isOpen())
            written = m_pty->write(bytes) == bytes.size();
        break;
    case NoLink:
        break;
    }
    if (written)
        m_sent.append(bytes);
    return written;
}

void ControllerEmulator::hangUp(const Peer &peer)
{
    switch (peer.link) {
    case TcpLink:
        // Closing the socket goes through the same disconnected handler as the hang-up of all
        // links.
        if (peer.socket)
            peer.socket->close();
        break;
    case SerialLink:
        if (m_pty)
            m_pty->closeMaster();
        m_ptyBuffer.clear();
        break;
    case UdpLink: // nothing to hang up on datagrams
    case NoLink:
        break;
    }
}
