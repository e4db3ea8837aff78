/*
 * Builds a connection panel as a vertical layout: a tab widget with a serial page, a TCP page and
 * a UDP page, then a grid with the device address. The current tab decides the connection type,
 * and connection and connectionInfo read the fields into a connection or a connection record;
 * setConnectionInfo goes the other way, writing one host and port to both socket pages. The
 * accessors are what the class's properties read and write, so the panel's state can be stored and
 * restored by property.
 */
#include "cconnectiongui.h"

#include "cgridlayout.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// Fields keep a fixed height and stretch only sideways.
void setFieldPolicy(QWidget *widget)
{
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Both socket pages are built alike; the new edit and spin box come back through the pointer
// arguments so the caller keeps them in its own members.
QWidget *addSocketPage(QTabWidget *tabs, const QString &title, QLineEdit **hostEdit, QSpinBox **portSpin)
{
    auto *page = new QWidget(tabs);
    tabs->addTab(page, title);
    auto *grid = new CGridLayout(page);
    *hostEdit = new QLineEdit(CConnectionInfo::defaultHostAddress(), page);
    setFieldPolicy(*hostEdit);
    grid->addRow(QStringLiteral("IP адрес"), *hostEdit);
    *portSpin = new QSpinBox(page);
    (*portSpin)->setRange(0, 65535);
    (*portSpin)->setValue(CIOConnection::DefaultSocketPort);
    setFieldPolicy(*portSpin);
    grid->addRow(QStringLiteral("Порт"), *portSpin);
    return page;
}

} // namespace

// parent owns the widgets while layoutParent receives this layout; the address grid is nested as a
// second layout below the tabs.
CConnectionGui::CConnectionGui(QWidget *parent, QWidget *layoutParent) : QVBoxLayout(layoutParent)
{
    tabWidget = new QTabWidget(parent);
    addWidget(tabWidget);

    serialPage = new QWidget(tabWidget);
    tabWidget->addTab(serialPage, QStringLiteral("COM порт"));
    auto *serialGrid = new CGridLayout(serialPage);
    serialNameCombo = new QComboBox(serialPage);
    // Ports are listed once, at construction; a port that appears later is not offered.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        serialNameCombo->addItem(port.portName());
    serialNameCombo->setCurrentIndex(0);
    setFieldPolicy(serialNameCombo);
    serialGrid->addRow(QStringLiteral("COM порт"), serialNameCombo);
    serialRateCombo = new QComboBox(serialPage);
    // Editable, so a rate outside the standard list can be typed; 9600 is shown at first.
    serialRateCombo->setEditable(true);
    const QList<qint32> rates = QSerialPortInfo::standardBaudRates();
    for (qint32 rate : rates)
        serialRateCombo->addItem(QString::number(rate), int(rate));
    serialRateCombo->setEditText(QStringLiteral("9600"));
    setFieldPolicy(serialRateCombo);
    serialGrid->addRow(QStringLiteral("Скорость"), serialRateCombo);

    tcpPage = addSocketPage(tabWidget, QStringLiteral("TCP"), &tcpHostEdit, &tcpPortSpin);
    udpPage = addSocketPage(tabWidget, QStringLiteral("UDP"), &udpHostEdit, &udpPortSpin);

    addressLayout = new CGridLayout;
    addLayout(addressLayout);
    targetSpin = new QSpinBox(parent);
    targetSpin->setRange(0, 255);
    targetSpin->setValue(CIOConnection::DefaultTarget);
    addressLayout->addRow(QStringLiteral("Адрес устройства"), targetSpin);
}

CIOConnection::ConnectionType CConnectionGui::type() const
{
    // Any other current page, or none, gives InvalidConnection.
    QWidget *page = tabWidget->currentWidget();
    if (page == serialPage)
        return CIOConnection::SerialConnection;
    if (page == tcpPage)
        return CIOConnection::TcpConnection;
    if (page == udpPage)
        return CIOConnection::UdpConnection;
    return CIOConnection::InvalidConnection;
}

void CConnectionGui::setType(CIOConnection::ConnectionType type)
{
    selectPage(type);
}

// an int, since a stored or written type may be any number
void CConnectionGui::selectPage(int type)
{
    // Any other number leaves the current page as it is.
    switch (type) {
    case CIOConnection::SerialConnection:
        tabWidget->setCurrentWidget(serialPage);
        break;
    case CIOConnection::TcpConnection:
        tabWidget->setCurrentWidget(tcpPage);
        break;
    case CIOConnection::UdpConnection:
        tabWidget->setCurrentWidget(udpPage);
        break;
    default:
        break;
    }
}

int CConnectionGui::target() const
{
    return targetSpin->value();
}

void CConnectionGui::setTarget(int target)
{
    targetSpin->setValue(target);
}

QString CConnectionGui::serialName() const
{
    return serialNameCombo->currentText();
}

void CConnectionGui::setSerialName(const QString &name)
{
    // A name not in the list is ignored, so the previous port stays selected.
    const int index = serialNameCombo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        serialNameCombo->setCurrentIndex(index);
}

int CConnectionGui::serialRate() const
{
    // A text that is no number gives 0.
    return serialRateCombo->currentText().toInt(nullptr, 10);
}

void CConnectionGui::setSerialRate(int rate)
{
    // The text is set even for a rate not in the list.
    serialRateCombo->setEditText(QString::number(rate));
}

QString CConnectionGui::tcpHost() const
{
    return tcpHostEdit->text();
}

void CConnectionGui::setTcpHost(const QString &host)
{
    tcpHostEdit->setText(host);
}

int CConnectionGui::tcpPort() const
{
    return tcpPortSpin->value();
}

void CConnectionGui::setTcpPort(int port)
{
    tcpPortSpin->setValue(port);
}

QString CConnectionGui::udpHost() const
{
    return udpHostEdit->text();
}

void CConnectionGui::setUdpHost(const QString &host)
{
    udpHostEdit->setText(host);
}

int CConnectionGui::udpPort() const
{
    return udpPortSpin->value();
}

void CConnectionGui::setUdpPort(int port)
{
    udpPortSpin->setValue(port);
}

CIOConnection CConnectionGui::connection() const
{
    // For InvalidConnection the connection is returned default-constructed, with neither type nor
    // target set.
    CIOConnection conn;
    switch (type()) {
    case CIOConnection::SerialConnection:
        conn.setSerialName(CIOConnection::serialDeviceName(serialName()));
        conn.setSerialRate(serialRate());
        break;
    case CIOConnection::TcpConnection:
        conn.setSocketHost(tcpHost());
        conn.setSocketPort(tcpPort());
        break;
    case CIOConnection::UdpConnection:
        conn.setSocketHost(udpHost());
        conn.setSocketPort(udpPort());
        break;
    default:
        return conn;
    }
    conn.setType(type());
    conn.setTarget(target());
    return conn;
}

CConnectionInfo CConnectionGui::connectionInfo() const
{
    CConnectionInfo info;
    const CIOConnection::ConnectionType current = type();
    if (current == CIOConnection::InvalidConnection)
        return info;
    // Every field is filled whatever the type; only the host and port depend on the page, taken
    // from TCP unless the type is UDP.
    const bool udp = current == CIOConnection::UdpConnection;
    info.setType(current);
    info.setSerialName(serialName());
    info.setSerialRate(serialRate());
    // A text that is no address gives a null QHostAddress.
    info.setHostAddress(QHostAddress(udp ? udpHost() : tcpHost()));
    info.setHostPort(udp ? udpPort() : tcpPort());
    info.setTarget(target());
    return info;
}

void CConnectionGui::setConnectionInfo(const CConnectionInfo &info)
{
    // selectPage takes the stored type as an int, so an unknown number leaves the tab where it
    // was.
    selectPage(info.type());
    setSerialName(info.serialName());
    setSerialRate(info.serialRate());
    const QString host = info.hostAddress().toString();
    // The record holds one host and port, so both socket pages get the same ones.
    setTcpHost(host);
    setUdpHost(host);
    setTcpPort(info.hostPort());
    setUdpPort(info.hostPort());
    setTarget(info.target());
}
