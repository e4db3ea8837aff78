#include "ciodelayrequest.h"

CIODelayRequest::CIODelayRequest(QObject *parent) : CIORequest(parent) {}

CIODelayRequest::~CIODelayRequest() = default;

bool CIODelayRequest::execImplementation()
{
    // exec() has started the timer already when there is anything to wait for
    if (timeout() <= 0)
        finish(NoError);
    return true;
}

void CIODelayRequest::timeoutImplementation()
{
    finish(NoError);
}
