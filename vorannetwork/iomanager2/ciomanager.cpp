#include "ciomanager.h"

#include "cioconnection.h"
#include "cioconnectrequest.h"
#include "ciodelayrequest.h"

#include <QDebug>
#include <QTimer>
#include <QUdpSocket>

namespace {

// written bytes that may wait for the device's confirmation
constexpr qint64 MaxPendingBytes = 8192;

// the address travels inside each frame, so it is not part of the line comparison
bool sameLine(const CIOConnection &a, const CIOConnection &b)
{
    return a.type() == b.type() && a.serialOrSocket() == b.serialOrSocket() && a.portOrRate() == b.portOrRate();
}

} // namespace

CIOManager::CIOManager(QObject *parent) : CIORequestQueue(parent)
{
    setManager(this);

    connectRequest = new CIOConnectRequest(this);
    connect(connectRequest, &CIORequest::finished, this, &CIOManager::connectFinished);
    connect(connectRequest, &CIORequest::descriptionChanged, this, &CIORequest::setDescription);

    closeTimer = new QTimer(this);
    closeTimer->setInterval(1000);
    closeTimer->setSingleShot(true);
    closeTimer->setTimerType(Qt::PreciseTimer);
    connect(closeTimer, &QTimer::timeout, this, &CIOManager::close);
}

CIOManager::~CIOManager()
{
    // the children go after this body; keep their last signals away from a half-destroyed manager
    if (connectRequest)
        disconnect(connectRequest, nullptr, this, nullptr);
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
}

int CIOManager::closeTimeout() const
{
    return closeTimer ? closeTimer->interval() : 0;
}

void CIOManager::setCloseTimeout(int ms)
{
    if (closeTimer)
        closeTimer->setInterval(ms);
}

void CIOManager::enqueue(CIORequest *request)
{
    if (request)
        enqueue(CIORequestList{request});
}

void CIOManager::enqueue(const CIORequestList &list)
{
    CIORequestQueue::enqueue(list);
    if ((m_queueOptions & ExecOnEnqueue) && !isRunning())
        exec();
}

bool CIOManager::execRequest(CIORequest *request)
{
    if (!request)
        return false;

    // a connect still under way belongs to the request it was started for: end it before
    // pendingRequest moves on, or its ResetError would reach the new request
    if (connectRequest && connectRequest->isRunning())
        connectRequest->reset();

    pendingRequest = request;
    request->setManager(this);

    if (m_queueOptions & IgnoreDevice)
        return request->exec();
    if (qobject_cast<CIODelayRequest *>(request) || qobject_cast<CIORequestQueue *>(request))
        return request->exec();

    QString conn = request->connection();
    if (conn.isEmpty() && (m_queueOptions & ManagerConn)) {
        conn = connection();
        const quint64 run = request->m_run;
        request->setConnection(conn);
        // a receiver of the new connection may have cleared, reset or restarted the queue meanwhile
        if (pendingRequest != request || request->m_run != run)
            return false;
    }

    CIOConnection wanted;
    wanted.fromString(conn);
    CIOConnection opened;
    if (connectRequest)
        opened.fromString(connectRequest->connection());

    if (m_device && m_device->isOpen() && sameLine(wanted, opened)) {
        // whatever arrived between two requests belongs to neither
        discardInput();
        return request->exec();
    }

    if (!connectRequest)
        return false;
    qDebug() << "CIOManager::execRequest"
             << "connection started" << conn;
    connectRequest->setConnection(conn);
    return connectRequest->exec();
}

void CIOManager::clear()
{
    if (connectRequest)
        connectRequest->reset();
    if (closeTimer)
        closeTimer->stop();
    pendingRequest = nullptr;
    CIORequestQueue::clear();
}

void CIOManager::reset()
{
    if (connectRequest)
        connectRequest->reset();
    if (closeTimer)
        closeTimer->stop();
    pendingRequest = nullptr;
    CIORequestQueue::reset();
    // ending a run in progress went through finish(), which starts the close timer
    // again; a restart must not have its device closed under it
    if (closeTimer)
        closeTimer->stop();
}

void CIOManager::finish(int error)
{
    CIORequestQueue::finish(error);
    // a receiver of finished may have started a new run; its device must stay open
    if (!isRunning() && (m_queueOptions & CloseOnFinish) && m_device && m_device->isOpen() && closeTimer)
        closeTimer->start();
}

void CIOManager::discardInput()
{
    if (!m_device || !m_device->isOpen())
        return;
    m_device->readAll();
    ++m_inputDrops;
}

void CIOManager::setDevice(QIODevice *device)
{
    if (device == m_device)
        return;
    close();
    if (!device)
        return;

    m_device = device;
    pendingBytes = 0;
    device->setParent(this);
    device->disconnect();
    discardInput();

    connect(device, &QIODevice::aboutToClose, this, &CIOManager::deviceAboutToClose, Qt::UniqueConnection);
    connect(device, &QIODevice::bytesWritten, this, &CIOManager::deviceBytesWritten, Qt::UniqueConnection);
    connect(device, &QIODevice::readyRead, this, &CIOManager::deviceReadyRead, Qt::UniqueConnection);

    if (auto *port = qobject_cast<QSerialPort *>(device))
        connect(port, &QSerialPort::errorOccurred, this, &CIOManager::serialError);
    else if (auto *socket = qobject_cast<QAbstractSocket *>(device))
        connect(socket, &QAbstractSocket::errorOccurred, this, &CIOManager::socketError);
}

void CIOManager::close()
{
    if (!m_device)
        return;
    const QString text = m_device->errorString();
    if (closeTimer)
        closeTimer->stop();
    pendingBytes = 0;

    QIODevice *device = m_device;
    m_device = nullptr;
    CIOConnectRequest::releaseDevice(device, this);

    if (pendingRequest && pendingRequest->isRunning()) {
        pendingRequest->setErrorString(text);
        pendingRequest->finish(ConnectError);
    }
}

qint64 CIOManager::write(const QByteArray &data)
{
    if (!m_device)
        return -1;
    const qint64 n = m_device->write(data);
    if (n == data.size()) {
        pendingBytes += n;
        if (pendingBytes <= MaxPendingBytes)
            return n;
    }
    close();
    return -1;
}

void CIOManager::connectFinished(int error, int time)
{
    qDebug() << "CIOManager::connectFinished"
             << "error" << error << "time" << time;
    if (!pendingRequest)
        return;

    QIODevice *device = nullptr;
    if (connectRequest && connectRequest->m_device) {
        device = connectRequest->m_device;
        connectRequest->m_device = nullptr;
        disconnect(device, nullptr, connectRequest, nullptr);
        device->setParent(this);
    }
    setDevice(device);

    QPointer<CIORequest> request = pendingRequest;
    if (m_device && m_device->isOpen() && error == NoError) {
        if (request)
            request->exec();
        return;
    }

    // close first: finishing the request may start the next one, which must not
    // find this device, nor lose a device it opened itself to this close()
    close();
    if (request) {
        request->setErrorString(connectRequest ? connectRequest->errorString() : QString());
        request->finish(error);
    }
}

void CIOManager::deviceAboutToClose()
{
    qDebug() << "CIOManager::deviceAboutToClose" << (connectRequest ? connectRequest->connection() : QString());
}

void CIOManager::deviceBytesWritten(qlonglong bytes)
{
    pendingBytes -= bytes;
}

void CIOManager::deviceReadyRead()
{
    if (!m_device || !pendingRequest)
        return;
    QPointer<QIODevice> device = m_device;
    QPointer<CIORequest> request = pendingRequest;
    // a request consumes one frame a call; offer what follows a consumed frame at once,
    // or a reply that came in the same read as a foreign frame would wait for a resend
    bool notified = true;
    for (;;) {
        const qint64 n = device->bytesAvailable();
        if (n <= 0) {
            if (notified)
                takeEmptyDatagram(device);
            return;
        }
        notified = false;
        const QByteArray data = device->peek(n);
        const quint64 drops = m_inputDrops;
        const int rc = request->readImplementation(data);
        // the request may have closed or replaced the device meanwhile, or a request started since then
        // may have dropped the offered bytes; then nothing is left to consume
        if (!device || device != m_device || drops != m_inputDrops)
            return;
        if (rc < 0) {
            device->skip(n);
            return;
        }
        if (rc == 0)
            return;
        device->skip(rc);
        if (!request || request != pendingRequest)
            return;
    }
}

// A notification with nothing to read: on UDP an empty datagram or a refusal of the far port waits, and
// the unbuffered socket reports nothing more until it is read. Peeking would lose a refusal, so read it;
// a refusal then closes the line at once, while finding nothing at all is no failure of the link.
void CIOManager::takeEmptyDatagram(QIODevice *device)
{
    auto *udp = qobject_cast<QUdpSocket *>(device);
    if (!udp)
        return;
    qint64 taken;
    {
        const QSignalBlocker blocker(udp);
        taken = udp->readDatagram(nullptr, 0);
    }
    if (taken < 0 && udp->error() != QAbstractSocket::TemporaryError)
        socketError(udp->error());
}

void CIOManager::serialError(QSerialPort::SerialPortError error)
{
    qDebug() << "CIOManager::serialError" << error;
    if (qobject_cast<QSerialPort *>(m_device.data()) && error != QSerialPort::NoError)
        close();
}

void CIOManager::socketError(QAbstractSocket::SocketError error)
{
    qDebug() << "CIOManager::socketError" << error;
    if (qobject_cast<QAbstractSocket *>(m_device.data()))
        close();
}
