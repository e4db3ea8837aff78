#pragma once

#include "ciorequest.h"

// A pause between two commands of a queue: finishes with NoError once its
// timeout interval has passed, at once for an interval of 0 or less.
class CIODelayRequest : public CIORequest
{
    Q_OBJECT

public:
    explicit CIODelayRequest(QObject *parent = nullptr);
    ~CIODelayRequest() override;

protected:
    bool execImplementation() override;
    void timeoutImplementation() override;
};
