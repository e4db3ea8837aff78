/*
 * Sends one protocol 7 command and matches the controller's answer to it. execImplementation
 * clears what a previous run left, fills pack from the connection's target and the payload,
 * encodes it with vr7PackBytes and sends it. readImplementation decodes incoming bytes with
 * vr7PackRead and passes a frame with a matching checksum to processReply, which hands only
 * replies to the sent command on to finishByStatus. A timeout resends the stored frame through
 * repeatFrame.
 */
#include "cvoraniorequestv7.h"

#include "cioconnection.h"

CVoranIORequestV7::CVoranIORequestV7() : CIORequest(nullptr) {}

CVoranIORequestV7::~CVoranIORequestV7() = default;

bool CVoranIORequestV7::execImplementation()
{
    // Reset so a rerun starts with no reply from the run before and a fresh repeat count.
    reply = Vr7Pack{};
    replyBuffer.clear();
    m_replyBytes.clear();
    m_repeatCount = 0;

    CIOConnection conn;
    conn.fromString(connection());
    pack.address = quint8(conn.target());
    pack.address2 = 0xFF;
    pack.data = payload.constData();
    pack.size = payload.size();

    frame = vr7PackBytes(&pack);
    // vr7PackBytes returns an empty array when encoding fails, and a real frame has at least 14
    // bytes, so this test catches the failure.
    if (frame.size() < 11) {
        finish(StartError);
        return false;
    }

    if (!sendFrame(frame))
        return false;
    // A '#' subcommand awaits no reply: the sent pack is copied into reply and the request ends at
    // once.
    if (pack.subcommand == '#') {
        reply = pack;
        finish(NoError);
    }
    return true;
}

int CVoranIORequestV7::readImplementation(const QByteArray &data)
{
    replyBuffer = data;
    // decode into a scratch record: a frame that is not complete yet must not
    // leave the reply pointing into bytes that the next read replaces
    Vr7Pack decoded = {};
    int status = '0';
    const int consumed = vr7PackRead(replyBuffer.constData(), replyBuffer.size(), &decoded, &status);
    if (consumed <= 0)
        return consumed;
    m_replyBytes = replyBuffer;
    reply = decoded;
    // A frame with status 'S' (checksum mismatch) is consumed and kept in reply but does not
    // finish the request.
    if (status == '0')
        processReply(&reply);
    return consumed;
}

bool CVoranIORequestV7::processReply(const Vr7Pack *reply)
{
    if (reply->command != pack.command)
        return false;
    return finishByStatus(reply->subcommand, reply->address, "CVoranIORequestV7::processReply");
}

void CVoranIORequestV7::timeoutImplementation()
{
    restartImplementation(TimeoutError);
}

bool CVoranIORequestV7::restartImplementation(int error)
{
    return repeatFrame(frame, m_repeatCount, m_repeatLimit, error, "CVoranIORequestV7::restartImplementation");
}
