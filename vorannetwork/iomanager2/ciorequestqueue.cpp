#include "ciorequestqueue.h"

#include "ciomanager.h"

#include <QTimer>

#include <utility>

CIORequestQueue::CIORequestQueue(QObject *parent) : CIORequest(parent)
{
    // a queue has no time-out of its own
    setTimeout(0);
    updateQueueProgress();
}

CIORequestQueue::~CIORequestQueue() = default;

CIORequest *CIORequestQueue::currentRequest() const
{
    return m_currentIndex >= 0 && m_currentIndex < requests.count() ? requests.at(m_currentIndex) : nullptr;
}

void CIORequestQueue::enqueue(CIORequest *request)
{
    if (request)
        enqueue(CIORequestList{request});
}

void CIORequestQueue::enqueue(const CIORequestList &list)
{
    if (list.isEmpty())
        return;
    requests.reserve(requests.count() + list.count());
    for (CIORequest *request : list) {
        if (!request)
            continue;
        request->setParent(this);
        connect(request, &CIORequest::finished, this, &CIORequestQueue::requestFinished, Qt::UniqueConnection);
        connect(request, &CIORequest::progressChanged, this, &CIORequestQueue::requestProgChanged,
                Qt::UniqueConnection);
        connect(request, &CIORequest::descriptionChanged, this, &CIORequestQueue::requestDescChanged,
                Qt::UniqueConnection);
        requests.append(request);
    }
    updateQueueProgress();
}

void CIORequestQueue::clear()
{
    if (isRunning())
        finish(ResetError);
    m_executionTime = 0;
    elapsedTimer.invalidate();
    if (timeoutTimer)
        timeoutTimer->stop();
    m_currentIndex = -1;
    // take the list first: disconnecting or deleting must not see it half-emptied
    const CIORequestList dropped = std::exchange(requests, CIORequestList());
    for (CIORequest *request : dropped) {
        disconnect(request, nullptr, this, nullptr);
        request->deleteLater();
    }
    m_error = NoError;
    m_errorString.clear();
    updateQueueProgress();
    m_finished = false;
}

void CIORequestQueue::remove(CIORequest *request)
{
    if (!request)
        return;
    disconnect(request, nullptr, this, nullptr);
    CIORequest *current = currentRequest();
    if (!requests.contains(request))
        return;
    requests.removeAll(request);
    if (current == request)
        --m_currentIndex;
    else if (current)
        m_currentIndex = requests.indexOf(current);
    else
        m_currentIndex = -1;
    updateQueueProgress();
}

void CIORequestQueue::reset()
{
    if (isRunning())
        finish(ResetError);
    m_executionTime = 0;
    elapsedTimer.invalidate();
    if (timeoutTimer)
        timeoutTimer->stop();
    m_currentIndex = -1;
    const CIORequestList list = requests;
    for (CIORequest *request : list)
        request->reset();
    m_error = NoError;
    m_errorString.clear();
    updateQueueProgress();
    m_finished = false;
}

bool CIORequestQueue::execCurrentRequest()
{
    if (m_currentIndex >= requests.count()) {
        finish(NoError);
        return true;
    }
    CIOManager *ioManager = manager();
    CIORequest *request = currentRequest();
    if (!ioManager || !request) {
        finish(StartError);
        return false;
    }
    setDescription(request->description());
    return ioManager->execRequest(request);
}

void CIORequestQueue::requestFinished(int error, int time)
{
    Q_UNUSED(time)
    auto *request = qobject_cast<CIORequest *>(sender());
    if (!request || request != currentRequest())
        return;
    if (m_finishing) {
        // the queue is ending this run itself: never start the next request from inside it
        if ((m_queueOptions & StopOnError) && error != NoError)
            m_errorString = request->errorString();
        return;
    }
    if ((m_queueOptions & StopOnError) && error != NoError) {
        m_errorString = request->errorString();
        finish(error);
        return;
    }
    ++m_currentIndex;
    execCurrentRequest();
}

void CIORequestQueue::requestDescChanged(QString text)
{
    if (sender() && sender() == currentRequest())
        setDescription(text);
}

void CIORequestQueue::requestProgChanged(int value, int min, int max)
{
    Q_UNUSED(value)
    Q_UNUSED(min)
    Q_UNUSED(max)
    if (sender() && sender() == currentRequest())
        updateQueueProgress();
}

void CIORequestQueue::updateQueueProgress()
{
    qint64 sumMin = 0;
    qint64 sumMax = 0;
    qint64 sumValue = 0;
    for (const CIORequest *request : qAsConst(requests)) {
        sumMin += request->progressMin();
        sumMax += request->progressMax();
        sumValue += request->progressValue();
    }
    const int min = int(sumMin);
    const int max = int(sumMax);
    const int value = int(qMax(sumMin, qMin(sumValue, sumMax)));
    if (min == m_progressMin && max == m_progressMax && value == m_progressValue)
        return;
    m_progressMin = min;
    m_progressMax = max;
    m_progressValue = value;
    emit progressChanged(value, min, max);
}

void CIORequestQueue::finish(int error)
{
    // finish() of a request may re-enter the queue; walk by index, not by iterator
    const bool wasFinishing = std::exchange(m_finishing, true);
    for (int i = qMax(m_currentIndex, 0); i < requests.count(); ++i)
        requests.at(i)->finish(error);
    m_finishing = wasFinishing;
    updateQueueProgress();
    CIORequest::finish(error);
    if (m_queueOptions & ClearOnFinish)
        clear();
}

bool CIORequestQueue::execImplementation()
{
    m_currentIndex = 0;
    return execCurrentRequest();
}

int CIORequestQueue::readImplementation(const QByteArray &data)
{
    CIORequest *request = currentRequest();
    return request ? request->readImplementation(data) : 0;
}
