#pragma once

#include "ciorequestqueue.h"

#include <QAbstractSocket>
#include <QPointer>
#include <QSerialPort>

class QIODevice;
class QTimer;
class CIOConnectRequest;

// The request queue that owns the link to a controller: opens the device on
// demand, reuses it for the same line and feeds its input to the running request.
class CIOManager : public CIORequestQueue
{
    Q_OBJECT
    Q_PROPERTY(int closeTimeout READ closeTimeout WRITE setCloseTimeout STORED true)

public:
    explicit CIOManager(QObject *parent = nullptr);
    ~CIOManager() override;

    int closeTimeout() const;
    void setCloseTimeout(int ms);

    QIODevice *device() const { return m_device; }
    qint64 write(const QByteArray &data);

public slots:
    void enqueue(CIORequest *request);
    void enqueue(const CIORequestList &list) override;
    bool execRequest(CIORequest *request);
    void clear() override;
    void reset() override;
    void setDevice(QIODevice *device);
    void close();
    void finish(int error = 0) override;

protected slots:
    void connectFinished(int error, int time);
    void deviceAboutToClose();
    void deviceBytesWritten(qlonglong bytes);
    virtual void deviceReadyRead();
    void serialError(QSerialPort::SerialPortError error);
    void socketError(QAbstractSocket::SocketError error);

protected:
    friend class CIORequest;

    // Drops what waits on an open device. An offer made before the drop consumes nothing afterwards:
    // its bytes are gone, and a skip would take unread ones (on UDP, the next datagram).
    void discardInput();
    void takeEmptyDatagram(QIODevice *device);

    QPointer<CIOConnectRequest> connectRequest;
    QPointer<CIORequest> pendingRequest;
    QPointer<QIODevice> m_device;
    QPointer<QTimer> closeTimer;
    qint64 pendingBytes = 0;
    quint64 m_inputDrops = 0;
};
