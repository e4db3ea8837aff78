#include "ciorequest.h"

#include "ciomanager.h"
#include "ciorequestqueue.h"

#include <QAbstractSocket>
#include <QDebug>
#include <QSerialPort>
#include <QTimer>

#include <utility>

CIORequest::CIORequest(QObject *parent) : QObject(parent)
{
    timeoutTimer = new QTimer(this);
    timeoutTimer->setInterval(DefaultExecTimeout);
    timeoutTimer->setSingleShot(true);
    timeoutTimer->setTimerType(Qt::PreciseTimer);
    connect(timeoutTimer, &QTimer::timeout, this, &CIORequest::timeoutImplementation);
}

CIORequest::~CIORequest()
{
    // a queue must never hold a deleted request
    if (auto *queue = qobject_cast<CIORequestQueue *>(parent()))
        queue->remove(this);
}

qint64 CIORequest::executionTime() const
{
    return elapsedTimer.isValid() ? elapsedTimer.elapsed() : m_executionTime;
}

void CIORequest::setFinished(bool finished)
{
    if (m_finished == finished)
        return;
    m_finished = finished;
    if (!finished)
        return;
    // the finished that a finish() in progress owes is this one
    m_endPending = false;
    emitFinished(m_error, int(executionTime()));
}

void CIORequest::emitFinished(int error, int time)
{
    const QPointer<CIORequest> self(this);
    const quint64 outer = std::exchange(m_signalRun, m_run);
    emit finished(error, time);
    if (self)
        m_signalRun = outer;
}

void CIORequest::sendEnd()
{
    if (!m_endPending)
        return;
    m_endPending = false;
    m_finished = true;
    emitFinished(m_endError, int(m_executionTime));
}

int CIORequest::clampProgress(int value) const
{
    return qMax(m_progressMin, qMin(value, m_progressMax));
}

void CIORequest::setProgressValue(int value)
{
    const int v = clampProgress(value);
    if (v == m_progressValue)
        return;
    m_progressValue = v;
    emit progressChanged(m_progressValue, m_progressMin, m_progressMax);
}

void CIORequest::setProgressRange(int min, int max)
{
    if (min == m_progressMin && max == m_progressMax)
        return;
    m_progressMin = min;
    m_progressMax = max;
    m_progressValue = clampProgress(m_progressValue);
    emit progressChanged(m_progressValue, m_progressMin, m_progressMax);
}

int CIORequest::timeout() const
{
    return timeoutTimer ? timeoutTimer->interval() : 0;
}

void CIORequest::setTimeout(int ms)
{
    if (!timeoutTimer)
        return;
    timeoutTimer->setInterval(ms);
    // QTimer would restart a counting timer with 0 and fire at once; 0 or less means no time-out
    if (ms <= 0)
        timeoutTimer->stop();
}

CIOManager *CIORequest::manager() const
{
    return m_manager;
}

void CIORequest::setManager(CIOManager *manager)
{
    if (m_manager == manager)
        return;
    if (m_manager) {
        disconnect(m_manager, nullptr, this, nullptr);
        m_manager = nullptr;
    }
    if (manager)
        m_manager = manager;
}

bool CIORequest::flush()
{
    if (!m_manager)
        return false;
    QIODevice *device = m_manager->device();
    if (auto *socket = qobject_cast<QAbstractSocket *>(device))
        return socket->flush();
    if (auto *port = qobject_cast<QSerialPort *>(device))
        return port->flush();
    return false;
}

bool CIORequest::sendFrame(const QByteArray &frame)
{
    const quint64 run = m_run;
    CIOManager *ioManager = manager();
    const qint64 written = ioManager ? ioManager->write(frame) : -1;
    if (written == frame.size())
        flush();
    // a device error raised by the write or the flush has closed the line and ended the run already;
    // its ConnectError stands, and a new run started by a receiver is not this one's to finish
    if (run != m_run || !isRunning())
        return false;
    if (written != frame.size()) {
        finish(ConnectError);
        return false;
    }
    return true;
}

void CIORequest::discardInput()
{
    if (CIOManager *ioManager = manager())
        ioManager->discardInput();
}

void CIORequest::restartTimeout()
{
    if (timeoutTimer && timeoutTimer->interval() > 0)
        timeoutTimer->start();
}

bool CIORequest::finishByStatus(char status, int address, const char *function)
{
    switch (status) {
    case '0':
        finish(NoError);
        return true;
    case '1':
    case '2':
    case '3':
        qDebug() << function << "device" << address << "reply error code" << int(quint8(status));
        finish(ReplyError);
        return true;
    default:
        return false;
    }
}

bool CIORequest::repeatFrame(const QByteArray &frame, int &repeatCount, int repeatLimit, int error,
                             const char *function)
{
    ++repeatCount;
    qDebug() << function << "repeating command" << repeatCount << "/" << repeatLimit;
    qDebug() << frame.toHex(' ');
    if (repeatCount >= repeatLimit) {
        finish(error);
        return false;
    }
    // a partial or foreign frame received so far is lost with the resend
    CIOManager *ioManager = manager();
    if (ioManager && ioManager->device()) {
        discardInput();
        ioManager->write(frame);
    }
    // a failed resend has closed the device and finished this request already
    if (isRunning())
        restartTimeout();
    return true;
}

void CIORequest::setConnection(QString conn)
{
    if (conn == m_connection)
        return;
    m_connection = conn;
    emit connectionChanged(m_connection);
}

void CIORequest::setDescription(QString text)
{
    if (text == m_description)
        return;
    m_description = text;
    emit descriptionChanged(m_description);
}

bool CIORequest::exec()
{
    // a receiver of what the reset emits may start a run of its own, which this start ends as well
    do
        reset();
    while (isRunning());
    ++m_run;
    m_executionTime = 0;
    elapsedTimer.start();
    if (timeoutTimer && timeoutTimer->interval() > 0)
        timeoutTimer->start();
    return execImplementation();
}

void CIORequest::finish(int error)
{
    if (elapsedTimer.isValid())
        m_executionTime = elapsedTimer.elapsed();
    elapsedTimer.invalidate();
    if (timeoutTimer)
        timeoutTimer->stop();

    m_error = error;
    if (error == NoError)
        m_errorString.clear();

    // a further finish of the same run stores its code and sends nothing
    const bool first = !hasEnded();
    if (first) {
        ++m_run;
        m_endPending = true;
        m_endError = error;
    }

    const int end = qMax(m_progressMin, m_progressMax);
    if (end != m_progressValue) {
        m_progressValue = end;
        emit progressChanged(m_progressValue, m_progressMin, m_progressMax);
    }

    // nothing, if a receiver of the progress has reset or restarted the request: that sent it
    if (first)
        sendEnd();
}

void CIORequest::abortRun()
{
    for (;;) {
        if (isRunning())
            finish(ResetError);
        else if (m_endPending)
            sendEnd();
        else
            break;
    }
    ++m_run;
    m_executionTime = 0;
    elapsedTimer.invalidate();
    if (timeoutTimer)
        timeoutTimer->stop();
}

void CIORequest::reset()
{
    abortRun();
    m_error = NoError;
    m_errorString.clear();
    setProgressValue(m_progressMin);
    m_finished = false;
}

bool CIORequest::execImplementation()
{
    finish(StartError);
    return false;
}

int CIORequest::readImplementation(const QByteArray &data)
{
    Q_UNUSED(data)
    return 0;
}

void CIORequest::timeoutImplementation()
{
    finish(TimeoutError);
}
