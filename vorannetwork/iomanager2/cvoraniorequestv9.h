#pragma once

#include "ciorequest.h"
#include "vr9pack.h"

#include <QByteArray>

// Sends one protocol 9 command frame and waits for the controller's reply
// to the same command, sending the frame once more when the controller is silent.
class CVoranIORequestV9 : public CIORequest
{
    Q_OBJECT
    Q_PROPERTY(int repeatCount READ repeatCount STORED true)
    Q_PROPERTY(int repeatLimit READ repeatLimit WRITE setRepeatLimit STORED true)

public:
    CVoranIORequestV9();
    ~CVoranIORequestV9() override;

    int repeatCount() const { return m_repeatCount; }
    int repeatLimit() const { return m_repeatLimit; }
    void setRepeatLimit(int limit) { m_repeatLimit = limit; }

    Vr9Pack pack = {};
    QByteArray payload;
    QByteArray frame;
    // the last reply that passed the CRC test; its data stays valid until
    // the next accepted reply replaces it
    Vr9Pack reply = {};
    QByteArray replyBuffer;

protected:
    bool execImplementation() override;
    int readImplementation(const QByteArray &data) override;
    void timeoutImplementation() override;
    virtual bool processReply(const Vr9Pack *reply);
    virtual bool restartImplementation(int error);

    int m_repeatCount = 0;
    int m_repeatLimit = 2;

private:
    // shares the body of the accepted reply, so reply.data survives later decode attempts
    QByteArray m_replyBody;
};
