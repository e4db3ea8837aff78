#include "cioconnection.h"

#include <QRegExp>
#include <QUrl>

class CIOConnectionData : public QSharedData
{
public:
    int type = CIOConnection::InvalidConnection;
    int target = CIOConnection::InvalidTarget;
    QString serialOrSocket;
    int portOrRate = CIOConnection::InvalidPortOrRate;
};

namespace {

const QSharedDataPointer<CIOConnectionData> &defaultData()
{
    static const QSharedDataPointer<CIOConnectionData> data(new CIOConnectionData);
    return data;
}

QRegExp &serialPattern()
{
    static QRegExp pattern(QStringLiteral("^(\\d+@)?COM\\d+:\\d+$"), Qt::CaseInsensitive, QRegExp::RegExp);
    return pattern;
}

// Linux names its ports /dev/ttyUSB0, /dev/pts/3 or plainly ttyS0; device
// names are case-sensitive there, unlike COM names on Windows. A bare name
// must end in its port number, so a host such as ttyserver stays a host.
QRegExp &unixSerialPattern()
{
    static QRegExp pattern(QStringLiteral("^(\\d+@)?(/dev/[^\\s:@]+|tty[A-Za-z]*\\d+):\\d+$"), Qt::CaseSensitive,
                           QRegExp::RegExp);
    return pattern;
}

void initConnectionStatics()
{
    defaultData();
    serialPattern();
    unixSerialPattern();
    qRegisterMetaType<CIOConnection>("CIOConnection");
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(initConnectionStatics)

CIOConnection::CIOConnection() : d(defaultData()) {}

CIOConnection::CIOConnection(const CIOConnection &other) = default;

CIOConnection &CIOConnection::operator=(const CIOConnection &other) = default;

CIOConnection::~CIOConnection() = default;

CIOConnection::ConnectionType CIOConnection::type() const
{
    return ConnectionType(d->type);
}

int CIOConnection::target() const
{
    return d->target;
}

QString CIOConnection::serialOrSocket() const
{
    return d->serialOrSocket;
}

int CIOConnection::portOrRate() const
{
    return d->portOrRate;
}

void CIOConnection::setType(ConnectionType type)
{
    d->type = type;
}

void CIOConnection::setTarget(int target)
{
    d->target = target;
}

void CIOConnection::setSerialOrSocket(const QString &serialOrSocket)
{
    d->serialOrSocket = serialOrSocket;
}

void CIOConnection::setPortOrRate(int portOrRate)
{
    d->portOrRate = portOrRate;
}

QString CIOConnection::toString() const
{
    // address 0 is a real device address, so only "none" (negative) goes without prefix
    switch (d->type) {
    case SerialConnection: {
        QString text;
        if (d->target >= 0)
            text = QString::number(d->target) + QLatin1Char('@');
        return text + d->serialOrSocket + QLatin1Char(':') + QString::number(d->portOrRate);
    }
    case TcpConnection:
    case UdpConnection: {
        QUrl url;
        url.setScheme(d->type == UdpConnection ? QStringLiteral("udp") : QStringLiteral("tcp"));
        if (d->target >= 0)
            url.setUserName(QString::number(d->target));
        url.setHost(d->serialOrSocket);
        url.setPort(d->portOrRate);
        return url.toString();
    }
    default:
        return QString();
    }
}

// Qt lists Unix ports by their bare names (ttyUSB0, rfcomm0), and the pattern above knows a bare name as a
// port only when it looks like ttyS0: the device goes by its full path there.
QString CIOConnection::serialDeviceName(const QString &portName)
{
#ifdef Q_OS_UNIX
    if (!portName.isEmpty() && !portName.contains(QLatin1Char('/')))
        return QStringLiteral("/dev/") + portName;
#endif
    return portName;
}

bool CIOConnection::fromString(const QString &text)
{
    d = defaultData();
    const QString t = text.trimmed();

    if (serialPattern().exactMatch(t) || unixSerialPattern().exactMatch(t)) {
        const int at = t.indexOf(QLatin1Char('@'));
        const int colon = t.indexOf(QLatin1Char(':'));
        if (colon <= 0 || at >= colon)
            return false;
        CIOConnectionData *data = d.data();
        data->type = SerialConnection;
        if (at >= 1) {
            data->target = t.leftRef(at).toInt(nullptr, 10);
            data->serialOrSocket = t.mid(at + 1, colon - at - 1);
        } else {
            data->serialOrSocket = t.left(colon);
        }
        data->portOrRate = t.midRef(colon + 1).toInt(nullptr, 10);
        return true;
    }

    const QUrl url = QUrl::fromUserInput(t);
    if (!url.isValid())
        return false;
    CIOConnectionData *data = d.data();
    bool ok = false;
    const int target = url.userName().toInt(&ok, 10);
    data->target = ok ? target : int(InvalidTarget);
    data->type = url.scheme().compare(QLatin1String("UDP"), Qt::CaseInsensitive) == 0 ? UdpConnection : TcpConnection;
    data->serialOrSocket = url.host();
    data->portOrRate = url.port(-1);
    return true;
}
