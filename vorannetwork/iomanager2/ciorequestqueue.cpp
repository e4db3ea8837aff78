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
        adopt(request);
        requests.append(request);
    }
    updateQueueProgress();
}

// A request standing twice in the list is connected once.
void CIORequestQueue::adopt(CIORequest *request)
{
    Entry &entry = m_entries[request];
    if (entry.count++ == 0) {
        QPointer<CIORequestQueue> self(this);
        // each handler names its request, and restores the outer one for nested signals
        auto handle = [this, self, request](auto &&slot) {
            CIORequest *outer = std::exchange(m_sender, request);
            slot();
            if (self)
                m_sender = outer;
        };
        connect(request, &CIORequest::finished, this,
                [this, handle](int error, int time) { handle([&] { requestFinished(error, time); }); });
        connect(request, &CIORequest::progressChanged, this, [this, request, handle](int value, int min, int max) {
            account(request);
            handle([&] { requestProgChanged(value, min, max); });
        });
        connect(request, &CIORequest::descriptionChanged, this,
                [this, handle](const QString &text) { handle([&] { requestDescChanged(text); }); });
        entry.min = request->progressMin();
        entry.max = request->progressMax();
        entry.value = request->progressValue();
    }
    m_sumMin += entry.min;
    m_sumMax += entry.max;
    m_sumValue += entry.value;
}

// The request's own values, not the signal's: a receiver connected before the queue may have changed
// them inside its slot, and the newer emission has reached the queue first.
void CIORequestQueue::account(CIORequest *request)
{
    const auto it = m_entries.find(request);
    if (it == m_entries.end())
        return;
    const int min = request->progressMin();
    const int max = request->progressMax();
    const int value = request->progressValue();
    Entry &entry = it.value();
    m_sumMin += qint64(entry.count) * (min - entry.min);
    m_sumMax += qint64(entry.count) * (max - entry.max);
    m_sumValue += qint64(entry.count) * (value - entry.value);
    entry.min = min;
    entry.max = max;
    entry.value = value;
}

void CIORequestQueue::forgetAll()
{
    m_entries.clear();
    m_sumMin = m_sumMax = m_sumValue = 0;
}

CIORequest *CIORequestQueue::signalSender() const
{
    return m_sender ? m_sender : qobject_cast<CIORequest *>(sender());
}

void CIORequestQueue::clear()
{
    abortRun();
    m_currentIndex = -1;
    // take the list first: disconnecting or deleting must not see it half-emptied
    const CIORequestList dropped = std::exchange(requests, CIORequestList());
    forgetAll();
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
    const auto it = m_entries.find(request);
    if (it == m_entries.end())
        return;
    release(it, it.value().count);
    requests.removeAll(request);
    if (current == request)
        --m_currentIndex;
    else if (current)
        m_currentIndex = requests.indexOf(current);
    else
        m_currentIndex = -1;
    updateQueueProgress();
}

void CIORequestQueue::replaceRequest(int index, CIORequest *request)
{
    CIORequest *old = requests.at(index);
    if (request == old)
        return;
    request->setParent(this);
    adopt(request);
    requests[index] = request;
    const auto it = m_entries.find(old);
    if (it != m_entries.end() && release(it, 1) == 0) {
        disconnect(old, nullptr, this, nullptr);
        // it may be inside its own finished signal
        old->deleteLater();
    }
    updateQueueProgress();
}

int CIORequestQueue::release(QHash<CIORequest *, Entry>::iterator it, int times)
{
    Entry &entry = it.value();
    m_sumMin -= qint64(times) * entry.min;
    m_sumMax -= qint64(times) * entry.max;
    m_sumValue -= qint64(times) * entry.value;
    entry.count -= times;
    const int left = entry.count;
    if (left == 0)
        m_entries.erase(it);
    return left;
}

void CIORequestQueue::reset()
{
    // resetting a request may send the finished its run still owes; a receiver of it that starts this queue
    // again is ended too, and the requests are reset once more
    do {
        abortRun();
        m_currentIndex = -1;
        const CIORequestList list = requests;
        for (CIORequest *request : list) {
            request->reset();
            if (isRunning())
                break;
        }
    } while (isRunning());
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
    const quint64 run = m_run;
    setDescription(request->description());
    // a receiver of the description may have ended or restarted the run, or taken the request out
    if (!isCurrentRun(run))
        return false;
    if (request != currentRequest())
        return true;
    return ioManager->execRequest(request);
}

bool CIORequestQueue::advance()
{
    ++m_currentIndex;
    return true;
}

void CIORequestQueue::requestFinished(int error, int time)
{
    Q_UNUSED(time)
    CIORequest *request = signalSender();
    // only the end of the current request's run counts, while this queue's run goes on: not an end that
    // a receiver connected before the queue has overtaken by restarting the queue or ending it
    if (!request || request != currentRequest() || !isRunning() || !request->finishedIsCurrent())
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
    if (!advance()) {
        finish(StartError);
        return;
    }
    // the run's loop, further up the stack, starts the next request when this chain returns to it
    if (m_loopRun == m_run) {
        m_advance = true;
        return;
    }
    runLoop();
}

// Starts the current request of this run, then each next one that a request finishing at once asks
// for, in a loop rather than one nested call per request. A new run started meanwhile runs a loop of
// its own at once, and this one gives up.
bool CIORequestQueue::runLoop()
{
    const quint64 run = m_run;
    const quint64 outerRun = std::exchange(m_loopRun, run);
    const bool outerAdvance = std::exchange(m_advance, false);
    const bool started = execCurrentRequest();
    while (m_advance && isCurrentRun(run)) {
        m_advance = false;
        execCurrentRequest();
    }
    m_loopRun = outerRun;
    m_advance = outerAdvance;
    return started;
}

void CIORequestQueue::requestDescChanged(QString text)
{
    CIORequest *request = signalSender();
    if (request && request == currentRequest())
        setDescription(text);
}

void CIORequestQueue::requestProgChanged(int value, int min, int max)
{
    Q_UNUSED(value)
    Q_UNUSED(min)
    Q_UNUSED(max)
    CIORequest *request = signalSender();
    if (request && request == currentRequest())
        updateQueueProgress();
}

void CIORequestQueue::updateQueueProgress()
{
    setQueueProgress(int(m_sumMin), int(m_sumMax), int(qMax(m_sumMin, qMin(m_sumValue, m_sumMax))));
}

void CIORequestQueue::setQueueProgress(int min, int max, int value)
{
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
    // A receiver of what the steps emit may end this run first: by starting a new one, by clear or reset
    // (each ends it with ResetError), or by a finish of its own; each changes m_run. That ending was the
    // run's one finished.
    const quint64 run = m_run;
    const bool wasFinishing = std::exchange(m_finishing, true);
    for (int i = qMax(m_currentIndex, 0); i < requests.count(); ++i) {
        requests.at(i)->finish(error);
        if (m_run != run) {
            m_finishing = wasFinishing;
            return;
        }
    }
    m_finishing = wasFinishing;
    updateQueueProgress();
    if (m_run != run)
        return;
    CIORequest::finish(error);
    // a new run started by a receiver of finished is not this run's to clear
    if (!isRunning() && (m_queueOptions & ClearOnFinish))
        clear();
}

bool CIORequestQueue::execImplementation()
{
    // a run started from inside the finish of the last one is not being finished
    m_finishing = false;
    m_currentIndex = 0;
    return runLoop();
}

int CIORequestQueue::readImplementation(const QByteArray &data)
{
    CIORequest *request = currentRequest();
    return request ? request->readImplementation(data) : 0;
}
