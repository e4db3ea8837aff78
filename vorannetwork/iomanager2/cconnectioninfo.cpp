/*
 * Implements CConnectionInfo as an implicitly shared value. Every default-constructed object
 * starts on one shared static CConnectionInfoData, and writing to it gives that object its own
 * copy. load reads each field from QSettings, using CIOConnection's defaults where a key is
 * absent, and save writes the fields back, with the host address as text. The stream operators
 * write the six fields in a fixed order, and a function run before main registers them with the
 * meta-type system, so a QSettings store can return a stored CConnectionInfo.
 */
#include "cconnectioninfo.h"

#include "cioconnection.h"

#include <QDataStream>
#include <QSettings>

class CConnectionInfoData : public QSharedData
{
public:
    // These zero defaults apply only to an object that was never loaded; load replaces each field,
    // using CIOConnection's defaults when the store lacks the key.
    int type = 0;
    int target = 0;
    QString serialName;
    int serialRate = 0;
    QHostAddress hostAddress;
    int hostPort = 0;
};

namespace {

// Every default-constructed CConnectionInfo shares this one instance, so constructing one
// allocates nothing until a write detaches it.
const QSharedDataPointer<CConnectionInfoData> &defaultData()
{
    static const QSharedDataPointer<CConnectionInfoData> data(new CConnectionInfoData);
    return data;
}

void saveInfo(QDataStream &stream, const void *info)
{
    stream << *static_cast<const CConnectionInfo *>(info);
}

void loadInfo(QDataStream &stream, void *info)
{
    stream >> *static_cast<CConnectionInfo *>(info);
}

// Registered by name before main so that a QSettings store can hand a stored
// value back as a CConnectionInfo before any code has named the type.
void initConnectionInfoStatics()
{
    // Created here so the shared default exists before any later static code constructs a
    // CConnectionInfo.
    defaultData();
    const int id = qRegisterMetaType<CConnectionInfo>("CConnectionInfo");
    // The stream operators let QSettings write and read the value through QDataStream.
    QMetaType::registerStreamOperators(id, saveInfo, loadInfo);
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(initConnectionInfoStatics)

CConnectionInfo::CConnectionInfo() : d(defaultData()) {}

CConnectionInfo::CConnectionInfo(const CConnectionInfo &other) = default;

CConnectionInfo &CConnectionInfo::operator=(const CConnectionInfo &other) = default;

CConnectionInfo::~CConnectionInfo() = default;

int CConnectionInfo::type() const
{
    return d->type;
}

int CConnectionInfo::target() const
{
    return d->target;
}

QString CConnectionInfo::serialName() const
{
    return d->serialName;
}

int CConnectionInfo::serialRate() const
{
    return d->serialRate;
}

QHostAddress CConnectionInfo::hostAddress() const
{
    return d->hostAddress;
}

int CConnectionInfo::hostPort() const
{
    return d->hostPort;
}

bool CConnectionInfo::setType(int type)
{
    if (d->type == type)
        return false;
    d->type = type;
    return true;
}

bool CConnectionInfo::setTarget(int target)
{
    if (d->target == target)
        return false;
    d->target = target;
    return true;
}

bool CConnectionInfo::setSerialName(const QString &serialName)
{
    if (d->serialName == serialName)
        return false;
    d->serialName = serialName;
    return true;
}

bool CConnectionInfo::setSerialRate(int serialRate)
{
    if (d->serialRate == serialRate)
        return false;
    d->serialRate = serialRate;
    return true;
}

bool CConnectionInfo::setHostAddress(const QHostAddress &hostAddress)
{
    if (d->hostAddress == hostAddress)
        return false;
    d->hostAddress = hostAddress;
    return true;
}

bool CConnectionInfo::setHostPort(int hostPort)
{
    if (d->hostPort == hostPort)
        return false;
    d->hostPort = hostPort;
    return true;
}

QString CConnectionInfo::defaultHostAddress()
{
    static const QString address = QStringLiteral("192.168.0.222");
    return address;
}

void CConnectionInfo::load(const QSettings &settings)
{
    // With an empty store this gives a serial link to COM3 at the default rate, with the default
    // target, host and port.
    setType(settings.value(QStringLiteral("type"), int(CIOConnection::SerialConnection)).toInt());
    setTarget(settings.value(QStringLiteral("target"), int(CIOConnection::DefaultTarget)).toInt());
    setSerialName(settings.value(QStringLiteral("serialName"), QStringLiteral("COM3")).toString());
    setSerialRate(settings.value(QStringLiteral("serialRate"), int(CIOConnection::DefaultSerialRate)).toInt());
    // The address is stored as text and parsed back; text that does not parse gives a null
    // QHostAddress.
    setHostAddress(QHostAddress(settings.value(QStringLiteral("hostAddress"), defaultHostAddress()).toString()));
    setHostPort(settings.value(QStringLiteral("hostPort"), int(CIOConnection::DefaultSocketPort)).toInt());
}

void CConnectionInfo::save(QSettings &settings) const
{
    settings.setValue(QStringLiteral("type"), d->type);
    settings.setValue(QStringLiteral("target"), d->target);
    settings.setValue(QStringLiteral("serialName"), d->serialName);
    settings.setValue(QStringLiteral("serialRate"), d->serialRate);
    // Written as text, which is how load reads it back.
    settings.setValue(QStringLiteral("hostAddress"), d->hostAddress.toString());
    settings.setValue(QStringLiteral("hostPort"), d->hostPort);
}

QDataStream &operator<<(QDataStream &stream, const CConnectionInfo &info)
{
    const CConnectionInfoData *d = info.d.constData();
    // Each int goes out as qint32, so the stream layout does not depend on the width of int; the
    // field order must match operator>>.
    stream << qint32(d->type) << qint32(d->target) << d->serialName << qint32(d->serialRate) << d->hostAddress
           << qint32(d->hostPort);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, CConnectionInfo &info)
{
    CConnectionInfoData *d = info.d.data();
    // Reads straight into the int fields, which matches the qint32 writes where int is 32 bits;
    // data() detaches first, so other copies keep their values.
    stream >> d->type >> d->target >> d->serialName >> d->serialRate >> d->hostAddress >> d->hostPort;
    return stream;
}
