#pragma once

#include <QHostAddress>
#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>

class QDataStream;
class QSettings;
class CConnectionInfoData;

// The connection panel's stored settings: serial and socket values side by side.
class CConnectionInfo
{
public:
    CConnectionInfo();
    CConnectionInfo(const CConnectionInfo &other);
    CConnectionInfo &operator=(const CConnectionInfo &other);
    ~CConnectionInfo();

    // the controller host that a fresh connection panel and an empty store start from
    static QString defaultHostAddress();

    int type() const;
    int target() const;
    QString serialName() const;
    int serialRate() const;
    QHostAddress hostAddress() const;
    int hostPort() const;

    // each returns false, changing nothing, when the value is already stored
    bool setType(int type);
    bool setTarget(int target);
    bool setSerialName(const QString &serialName);
    bool setSerialRate(int serialRate);
    bool setHostAddress(const QHostAddress &hostAddress);
    bool setHostPort(int hostPort);

    void load(const QSettings &settings);
    void save(QSettings &settings) const;

private:
    friend QDataStream &operator<<(QDataStream &stream, const CConnectionInfo &info);
    friend QDataStream &operator>>(QDataStream &stream, CConnectionInfo &info);

    QSharedDataPointer<CConnectionInfoData> d;
};

QDataStream &operator<<(QDataStream &stream, const CConnectionInfo &info);
QDataStream &operator>>(QDataStream &stream, CConnectionInfo &info);

Q_DECLARE_METATYPE(CConnectionInfo)
