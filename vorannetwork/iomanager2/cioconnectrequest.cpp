#include "cioconnectrequest.h"

#include "cioconnection.h"

#include <QDebug>
#include <QSerialPort>
#include <QTcpSocket>
#include <QUdpSocket>

CIOConnectRequest::CIOConnectRequest(QObject *parent) : CIORequest(parent)
{
    setProgressRange(0, 0);
    setDescription(QStringLiteral("Подключение..."));
    setTimeout(DefaultConnTimeout);
}

CIOConnectRequest::~CIOConnectRequest() = default;

void CIOConnectRequest::setDevice(QIODevice *device)
{
    if (device == m_device)
        return;
    close();
    if (!device)
        return;
    m_device = device;
    device->setParent(this);
}

void CIOConnectRequest::reset()
{
    CIORequest::reset();
    close();
}

void CIOConnectRequest::close()
{
    if (!m_device)
        return;
    QIODevice *device = m_device;
    m_device = nullptr;
    releaseDevice(device, this);
}

void CIOConnectRequest::releaseDevice(QIODevice *device, QObject *owner)
{
    disconnect(device, nullptr, owner, nullptr);
    if (auto *socket = qobject_cast<QAbstractSocket *>(device))
        socket->abort();
    else
        device->close();
    device->deleteLater();
}

bool CIOConnectRequest::execImplementation()
{
    CIOConnection conn;
    conn.fromString(connection());

    if (conn.type() == CIOConnection::SerialConnection) {
        auto *port = new QSerialPort(conn.serialOrSocket(), this);
        port->setBaudRate(conn.portOrRate(), QSerialPort::AllDirections);
        port->setDataBits(QSerialPort::Data8);
        port->setFlowControl(QSerialPort::NoFlowControl);
        port->setParity(QSerialPort::NoParity);
        port->setStopBits(QSerialPort::OneStop);
        setDevice(port);
        if (port->open(QIODevice::ReadWrite)) {
            const quint64 run = m_run;
            setDescription(QStringLiteral("Порт %1 открыт.").arg(port->portName()));
            // a receiver of the text may have ended this connect, and the port with it
            if (isCurrentRun(run))
                finish(NoError);
            return true;
        }
        // the unopened port stays here: the manager takes it with the finished signal
        setErrorString(QStringLiteral("Невозможно открыть порт %1. %2").arg(port->portName(), port->errorString()));
        finish(ConnectError);
        return false;
    }

    QAbstractSocket *socket = nullptr;
    if (conn.type() == CIOConnection::TcpConnection) {
        socket = new QTcpSocket(this);
    } else if (conn.type() == CIOConnection::UdpConnection) {
        socket = new QUdpSocket(this);
        // controllers answer to the port they were sent from, so listen on the remote port number
        socket->bind(quint16(conn.portOrRate()), QAbstractSocket::DefaultForPlatform);
    } else {
        // left to the timeout: an unreadable text ends as TimeoutError
        return false;
    }

    connectSocket(socket, conn);
    return true;
}

void CIOConnectRequest::connectSocket(QAbstractSocket *socket, const CIOConnection &conn)
{
    setDevice(socket);
    const quint64 run = m_run;
    setDescription(
        QStringLiteral("Подключение к %1:%2...").arg(conn.serialOrSocket(), QString::number(conn.portOrRate())));
    // a receiver of the text may have ended this connect and released the socket
    if (!isCurrentRun(run))
        return;
    connect(socket, &QAbstractSocket::connected, this, &CIOConnectRequest::socketConnected);
    connect(socket, &QAbstractSocket::stateChanged, this, &CIOConnectRequest::socketStateChanged);
    connect(socket, &QAbstractSocket::errorOccurred, this, &CIOConnectRequest::socketError);
    socket->connectToHost(conn.serialOrSocket(), quint16(conn.portOrRate()), QIODevice::ReadWrite,
                          QAbstractSocket::AnyIPProtocol);
}

void CIOConnectRequest::socketConnected()
{
    auto *udp = qobject_cast<QUdpSocket *>(m_device.data());
    if (udp && udp->localPort() == udp->peerPort() &&
        udp->localAddress().isEqual(udp->peerAddress(), QHostAddress::TolerantConversion)) {
        // Bound to the port it sends to, on the address it sends from: it would read its own frames
        // back, and no controller can listen there. Sending from a free port lets the far end's
        // refusal surface instead.
        CIOConnection conn;
        conn.fromString(connection());
        connectSocket(new QUdpSocket(this), conn);
        return;
    }
    const quint64 run = m_run;
    if (auto *socket = qobject_cast<QAbstractSocket *>(m_device.data()))
        setDescription(QStringLiteral("Соединение установлено с %1:%2")
                           .arg(socket->peerName(), QString::number(socket->peerPort())));
    if (isCurrentRun(run))
        finish(NoError);
}

void CIOConnectRequest::socketError(QAbstractSocket::SocketError socketError)
{
    Q_UNUSED(socketError)
    if (auto *socket = qobject_cast<QAbstractSocket *>(m_device.data())) {
        int port = socket->peerPort();
        if (port == 0) {
            // a socket that never connected reports peer port 0; name the port it was sent to
            CIOConnection conn;
            conn.fromString(connection());
            port = conn.portOrRate();
        }
        setErrorString(QStringLiteral("Невозможно установить соединение с %1:%2. %3")
                           .arg(socket->peerName(), QString::number(port), socket->errorString()));
    }
    finish(ConnectError);
}

void CIOConnectRequest::socketStateChanged(QAbstractSocket::SocketState socketState)
{
    qDebug() << "CIOConnectRequest::socketStateChanged"
             << "socketState =" << socketState;
}
