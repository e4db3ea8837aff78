#pragma once

#include "ciorequest.h"
#include "vr7pack.h"

#include <QByteArray>

// Sends one protocol 7 command frame and waits for the controller's reply
// to the same command, sending the frame once more when the controller is silent.
class CVoranIORequestV7 : public CIORequest
{
    Q_OBJECT
    Q_PROPERTY(int repeatCount READ repeatCount STORED true)
    Q_PROPERTY(int repeatLimit READ repeatLimit WRITE setRepeatLimit STORED true)

public:
    CVoranIORequestV7();
    ~CVoranIORequestV7() override;

    int repeatCount() const { return m_repeatCount; }
    int repeatLimit() const { return m_repeatLimit; }
    void setRepeatLimit(int limit) { m_repeatLimit = limit; }

    Vr7Pack pack = {};
    QByteArray payload;
    QByteArray frame;
    // the last frame consumed from the device; its data stays valid until
    // the next consumed frame replaces it
    Vr7Pack reply = {};
    QByteArray replyBuffer;

protected:
    bool execImplementation() override;
    int readImplementation(const QByteArray &data) override;
    void timeoutImplementation() override;
    virtual bool processReply(const Vr7Pack *reply);
    virtual bool restartImplementation(int error);

    int m_repeatCount = 0;
    int m_repeatLimit = 2;

private:
    // shares the bytes the reply was decoded from, so reply.data survives later reads
    QByteArray m_replyBytes;
};
