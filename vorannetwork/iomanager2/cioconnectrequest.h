#pragma once

#include "ciorequest.h"

#include <QAbstractSocket>
#include <QPointer>

class QIODevice;
class CIOConnection;

// Opens the serial port or connects the TCP or UDP socket named by its
// connection text; the manager takes the device over when it finishes.
class CIOConnectRequest : public CIORequest
{
    Q_OBJECT

public:
    // Cuts the device's connections to owner, stops it (a socket drops what it
    // has not sent) and deletes it later: it may still be inside one of its signals.
    static void releaseDevice(QIODevice *device, QObject *owner);

    explicit CIOConnectRequest(QObject *parent = nullptr);
    ~CIOConnectRequest() override;

    // the device being opened, until the manager takes it
    QIODevice *device() const { return m_device; }
    void setDevice(QIODevice *device);

public slots:
    void reset() override;
    void close();

protected slots:
    void socketConnected();
    void socketError(QAbstractSocket::SocketError socketError);
    void socketStateChanged(QAbstractSocket::SocketState socketState);

protected:
    friend class CIOManager;

    bool execImplementation() override;

    QPointer<QIODevice> m_device;

private:
    void connectSocket(QAbstractSocket *socket, const CIOConnection &conn);
};
