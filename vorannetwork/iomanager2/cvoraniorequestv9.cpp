/*
 * Sends one protocol 9 command and matches the controller's answer to it. execImplementation
 * builds a body of CRC byte, address, command, subcommand and payload, escapes it into a frame
 * with vr9FrameWrite and sends it. readImplementation unescapes incoming bytes with vr9FrameRead,
 * drops bodies that are too short or fail the CRC, fills reply from the rest and passes it to
 * processReply. A timeout resends the stored frame through repeatFrame.
 */
#include "cvoraniorequestv9.h"

#include "cioconnection.h"

CVoranIORequestV9::CVoranIORequestV9() : CIORequest(nullptr) {}

CVoranIORequestV9::~CVoranIORequestV9() = default;

bool CVoranIORequestV9::execImplementation()
{
    reply = Vr9Pack{};
    replyBuffer.clear();
    m_replyBody.clear();
    m_repeatCount = 0;

    CIOConnection conn;
    conn.fromString(connection());
    pack.address = quint8(conn.target());
    pack.data = payload.constData();
    pack.size = payload.size();

    QByteArray body;
    body.reserve(payload.size() + 5);
    // Byte 0 is a placeholder while the body is built, then replaced by the CRC of bytes 1 onward;
    // a body with no payload (4 bytes) gets 0.
    body.append(char(0));
    body.append(char(pack.address));
    body.append(pack.command);
    body.append(pack.subcommand);
    body.append(payload);
    body[0] = char(vr9BodyCrc(body));

    // The first resize gives the exact escaped length; the second keeps what vr9FrameWrite wrote,
    // which is 0 on failure, so the size test below catches a failed write (the shortest real
    // frame has 8 bytes).
    frame.resize(vr9FrameLength(body.constData(), body.size()));
    frame.resize(vr9FrameWrite(body.constData(), body.size(), frame.data(), frame.size()));
    if (frame.size() < 6) {
        finish(StartError);
        return false;
    }

    if (!sendFrame(frame))
        return false;
    if (pack.subcommand == '#') {
        reply = pack;
        finish(NoError);
    }
    return true;
}

int CVoranIORequestV9::readImplementation(const QByteArray &data)
{
    if (data.isEmpty()) {
        replyBuffer.clear();
        return 0;
    }
    // A decoded body is never longer than the bytes it came from, so data.size() is room enough
    // for vr9FrameRead.
    replyBuffer.resize(data.size());
    int bodyLength = 0;
    int status = 0;
    const int consumed = vr9FrameRead(data.constData(), data.size(), replyBuffer.data(), &bodyLength, &status);
    replyBuffer.resize(consumed > 0 ? bodyLength : 0);
    // A frame without its end byte yet (status 'E') or without a start byte ('B') consumes nothing
    // and leaves reply as it was.
    if (consumed <= 0 || status != '0')
        return consumed;
    // A complete frame that has no full header or fails the CRC is consumed and dropped, leaving
    // reply unchanged.
    if (replyBuffer.size() < 4 || quint8(replyBuffer.at(0)) != quint8(vr9BodyCrc(replyBuffer)))
        return consumed;

    m_replyBody = replyBuffer;
    reply.crc = quint8(m_replyBody.at(0));
    reply.address = quint8(m_replyBody.at(1));
    reply.command = m_replyBody.at(2);
    reply.subcommand = m_replyBody.at(3);
    reply.data = m_replyBody.constData() + 4;
    reply.size = m_replyBody.size() - 4;
    processReply(&reply);
    return consumed;
}

bool CVoranIORequestV9::processReply(const Vr9Pack *reply)
{
    if (reply->command != pack.command)
        return false;
    return finishByStatus(reply->subcommand, reply->address, "CVoranIORequestV9::processReply");
}

void CVoranIORequestV9::timeoutImplementation()
{
    restartImplementation(TimeoutError);
}

bool CVoranIORequestV9::restartImplementation(int error)
{
    return repeatFrame(frame, m_repeatCount, m_repeatLimit, error, "CVoranIORequestV9::restartImplementation");
}
