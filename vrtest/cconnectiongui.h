/*
 * Declares the connection panel as a layout, not a widget, installed into a widget such as the
 * connection group box. The Q_PROPERTY list names the fields through which its state is saved and
 * restored by property: each property maps to one field of one page, and type to the current tab.
 */
#pragma once

#include "cconnectioninfo.h"
#include "cioconnection.h"

#include <QVBoxLayout>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class CGridLayout;

// Connection panel: a page each for a serial port, TCP and UDP link, and the device address below them.
class CConnectionGui : public QVBoxLayout
{
    Q_OBJECT
    Q_PROPERTY(CIOConnection::ConnectionType type READ type WRITE setType)
    Q_PROPERTY(int target READ target WRITE setTarget)
    Q_PROPERTY(QString serialName READ serialName WRITE setSerialName)
    Q_PROPERTY(int serialRate READ serialRate WRITE setSerialRate)
    Q_PROPERTY(QString tcpHost READ tcpHost WRITE setTcpHost)
    Q_PROPERTY(int tcpPort READ tcpPort WRITE setTcpPort)
    Q_PROPERTY(QString udpHost READ udpHost WRITE setUdpHost)
    Q_PROPERTY(int udpPort READ udpPort WRITE setUdpPort)

public:
    CConnectionGui(QWidget *parent, QWidget *layoutParent);

    CIOConnection::ConnectionType type() const;
    void setType(CIOConnection::ConnectionType type);
    int target() const;
    void setTarget(int target);
    QString serialName() const;
    void setSerialName(const QString &name);
    int serialRate() const;
    void setSerialRate(int rate);
    QString tcpHost() const;
    void setTcpHost(const QString &host);
    int tcpPort() const;
    void setTcpPort(int port);
    QString udpHost() const;
    void setUdpHost(const QString &host);
    int udpPort() const;
    void setUdpPort(int port);

    // connection fills only the fields of the current page, while connectionInfo fills every
    // field.
    CIOConnection connection() const;
    CConnectionInfo connectionInfo() const;
    void setConnectionInfo(const CConnectionInfo &info);

private:
    void selectPage(int type);

    CGridLayout *addressLayout = nullptr;
    QTabWidget *tabWidget = nullptr;
    QSpinBox *targetSpin = nullptr;
    QComboBox *serialNameCombo = nullptr;
    QComboBox *serialRateCombo = nullptr;
    // The page widgets are kept to compare with the tab widget's current page when the type is
    // read.
    QWidget *serialPage = nullptr;
    QLineEdit *tcpHostEdit = nullptr;
    QSpinBox *tcpPortSpin = nullptr;
    QWidget *tcpPage = nullptr;
    QLineEdit *udpHostEdit = nullptr;
    QSpinBox *udpPortSpin = nullptr;
    QWidget *udpPage = nullptr;
};
