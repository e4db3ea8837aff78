#pragma once

#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>

class CIOConnectionData;

// How one controller link is reached, and its one-line text form.
class CIOConnection
{
    Q_GADGET
    Q_PROPERTY(ConnectionType type READ type WRITE setType STORED true)
    Q_PROPERTY(int target READ target WRITE setTarget STORED true)
    Q_PROPERTY(QString serialOrSocket READ serialOrSocket WRITE setSerialOrSocket STORED true)
    Q_PROPERTY(QString serialName READ serialName WRITE setSerialName STORED false)
    Q_PROPERTY(QString socketHost READ socketHost WRITE setSocketHost STORED false)
    Q_PROPERTY(int portOrRate READ portOrRate WRITE setPortOrRate STORED true)
    Q_PROPERTY(int serialRate READ serialRate WRITE setSerialRate STORED false)
    Q_PROPERTY(int socketPort READ socketPort WRITE setSocketPort STORED false)

public:
    // a fixed base type: a stored or written type may be any int, and reading it back stays defined
    enum ConnectionType : int { InvalidConnection = 0, SerialConnection = 1, TcpConnection = 2, UdpConnection = 3 };
    Q_ENUM(ConnectionType)

    enum Define {
        DefaultTarget = 255,
        DefaultSerialRate = 9600,
        DefaultSocketPort = 5000,
        InvalidTarget = -1,
        InvalidPortOrRate = -1
    };
    Q_ENUM(Define)

    CIOConnection();
    CIOConnection(const CIOConnection &other);
    CIOConnection &operator=(const CIOConnection &other);
    ~CIOConnection();

    ConnectionType type() const;
    int target() const;
    QString serialOrSocket() const;
    QString serialName() const { return serialOrSocket(); }
    QString socketHost() const { return serialOrSocket(); }
    int portOrRate() const;
    int serialRate() const { return portOrRate(); }
    int socketPort() const { return portOrRate(); }

    void setType(ConnectionType type);
    void setTarget(int target);
    void setSerialOrSocket(const QString &serialOrSocket);
    void setSerialName(const QString &name) { setSerialOrSocket(name); }
    void setSocketHost(const QString &host) { setSerialOrSocket(host); }
    void setPortOrRate(int portOrRate);
    void setSerialRate(int rate) { setPortOrRate(rate); }
    void setSocketPort(int port) { setPortOrRate(port); }

    QString toString() const;
    bool fromString(const QString &text);

    // The name of a serial port, as the system lists it, that the text form reads back as that port.
    static QString serialDeviceName(const QString &portName);

private:
    QSharedDataPointer<CIOConnectionData> d;
};

Q_DECLARE_METATYPE(CIOConnection)
