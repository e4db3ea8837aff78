/*
 * Tests the connection panel by building a window around a connection group, driving its fields
 * through a console driver and reading the results back from the panel. init and cleanup give
 * every test function a new window, driver and panel. The tests check defaults, how stored values
 * are clamped or ignored, how rate text is parsed, property writes, the connection strings the
 * panel produces, and what survives a simulated restart. restart saves the panel's info to an INI
 * file in a temporary directory, rebuilds everything, then loads that file into the new panel.
 */
#include "cconnectiongroup.h"
#include "cconnectiongui.h"
#include "consoledriver.h"
#include "vrtestmain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSerialPortInfo>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

class TstCConnectionGui : public QObject
{
    Q_OBJECT

private slots:
    // Takes the panel pointer from the group instead of making one, so gui is whatever the group
    // built. It waits for the window to be exposed so the driver acts on widgets that are shown.
    void init();
    // Deletes the driver while the window still exists. Deleting a child QObject detaches it from
    // its parent, so deleting the window afterwards does not touch it again. Both pointers are
    // nulled so that init, which restart calls, starts from empty fields.
    void cleanup();
    void freshPanel();
    void setConnectionInfo_data();
    void setConnectionInfo();
    void rateText_data();
    void rateText();
    void typeWrite();
    void serialNameWrite();
    void connection_data();
    void connection();
    void savedHostFollowsPage_data();
    void savedHostFollowsPage();
    void hostNameIsNotKept();

private:
    // the panel's state through a settings store and into a fresh panel, as a restart does
    void restart();

    QWidget *window = nullptr;
    CConnectionGroup *group = nullptr;
    CConnectionGui *gui = nullptr;
    ConsoleDriver *driver = nullptr;
    // Lives as long as the test object, so every call to restart reuses one file in it.
    QTemporaryDir dir;
};

void TstCConnectionGui::init()
{
    window = new QWidget;
    auto *layout = new QVBoxLayout(window);
    group = new CConnectionGroup(QStringLiteral("Подключение"), window);
    layout->addWidget(group);
    gui = group->connectionGui;
    driver = new ConsoleDriver(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TstCConnectionGui::cleanup()
{
    delete driver;
    delete window;
    driver = nullptr;
    window = nullptr;
}

void TstCConnectionGui::restart()
{
    QSettings settings(dir.filePath(QStringLiteral("restart.conf")), QSettings::IniFormat);
    // The file is reused across test functions and data rows, so it is cleared to keep earlier
    // rows' keys out of the load below.
    settings.clear();
    // Must run before cleanup, because cleanup destroys the panel that holds the values.
    gui->connectionInfo().save(settings);
    cleanup();
    init();
    // A default info is filled only from the file, so anything the panel did not save comes back
    // with its default value.
    CConnectionInfo info;
    info.load(settings);
    gui->setConnectionInfo(info);
}

void TstCConnectionGui::freshPanel()
{
    // The group's layout is the panel itself, so the panel is a layout and not a separate widget.
    QCOMPARE(group->layout(), gui);
    QTabWidget *tabs = driver->connectionTabs();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("COM порт"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("TCP"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("UDP"));
    QCOMPARE(driver->currentPage(), QStringLiteral("COM порт"));
    QCOMPARE(gui->type(), CIOConnection::SerialConnection);

    auto *ports = driver->field<QComboBox>(QStringLiteral("COM порт"), QStringLiteral("COM порт"));
    QVERIFY(ports);
    // The port list cannot be edited and mirrors availablePorts in order. With no ports present,
    // serialName is an empty string.
    QVERIFY(!ports->isEditable());
    const QList<QSerialPortInfo> available = QSerialPortInfo::availablePorts();
    QCOMPARE(ports->count(), available.size());
    for (int i = 0; i < available.size(); ++i)
        QCOMPARE(ports->itemText(i), available.at(i).portName());
    QCOMPARE(gui->serialName(), available.isEmpty() ? QString() : available.first().portName());

    auto *rates = driver->field<QComboBox>(QStringLiteral("COM порт"), QStringLiteral("Скорость"));
    QVERIFY(rates);
    // The rate box is editable, so typed rates outside the list are allowed. Each item stores the
    // same number as both text and int data.
    QVERIFY(rates->isEditable());
    const QList<qint32> standard = QSerialPortInfo::standardBaudRates();
    QCOMPARE(rates->count(), standard.size());
    for (int i = 0; i < standard.size(); ++i) {
        QCOMPARE(rates->itemText(i), QString::number(standard.at(i)));
        QCOMPARE(rates->itemData(i), QVariant(int(standard.at(i))));
    }
    QCOMPARE(rates->currentText(), QStringLiteral("9600"));
    QCOMPARE(gui->serialRate(), 9600);

    QList<QWidget *> fields{ports, rates};
    for (const QString &page : {QStringLiteral("TCP"), QStringLiteral("UDP")}) {
        auto *host = driver->field<QLineEdit>(page, QStringLiteral("IP адрес"));
        auto *port = driver->field<QSpinBox>(page, QStringLiteral("Порт"));
        QVERIFY(host && port);
        QCOMPARE(host->text(), QStringLiteral("192.168.0.222"));
        QCOMPARE(port->minimum(), 0);
        QCOMPARE(port->maximum(), 65535);
        QCOMPARE(port->value(), 5000);
        fields << host << port;
    }
    // All six page fields share one size policy, Preferred wide and Fixed high.
    for (QWidget *field : qAsConst(fields)) {
        QCOMPARE(field->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(field->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
    // Looked up with an empty page name because the address box sits outside the tabs. It keeps
    // QSpinBox's default size policy and starts at its maximum of 255.
    auto *address = driver->field<QSpinBox>(QString(), QStringLiteral("Адрес устройства"));
    QVERIFY(address);
    QCOMPARE(address->minimum(), 0);
    QCOMPARE(address->maximum(), 255);
    QCOMPARE(gui->target(), 255);
    QCOMPARE(address->sizePolicy(), QSpinBox().sizePolicy());
}

// Each row gives stored values and the values the panel should show. Type 0 and type 9 both show
// as 1, the serial page. A port of 70000 clamps to the spin box maximum of 65535, and an address
// of 300 clamps to 255. Negative port and address clamp to 0.
void TstCConnectionGui::setConnectionInfo_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("shownType");
    QTest::addColumn<QString>("shownHost");
    QTest::addColumn<int>("shownPort");
    QTest::addColumn<int>("shownTarget");

    QTest::newRow("tcp") << 2 << "127.0.0.1" << 6000 << 7 << 115200 << 2 << "127.0.0.1" << 6000 << 7;
    QTest::newRow("udp") << 3 << "::1" << 1 << 0 << 50 << 3 << "::1" << 1 << 0;
    QTest::newRow("stored type 0") << 0 << "127.0.0.1" << 5000 << 255 << 9600 << 1 << "127.0.0.1" << 5000 << 255;
    QTest::newRow("stored type 9") << 9 << "127.0.0.1" << 5000 << 255 << 9600 << 1 << "127.0.0.1" << 5000 << 255;
    QTest::newRow("port 70000") << 2 << "127.0.0.1" << 70000 << 255 << 9600 << 2 << "127.0.0.1" << 65535 << 255;
    QTest::newRow("address 300") << 2 << "127.0.0.1" << 5000 << 300 << 9600 << 2 << "127.0.0.1" << 5000 << 255;
    QTest::newRow("negative values") << 3 << "127.0.0.1" << -4 << -1 << -1 << 3 << "127.0.0.1" << 0 << 0;
    QTest::newRow("null host") << 2 << "" << 5000 << 255 << 9600 << 2 << "" << 5000 << 255;
}

void TstCConnectionGui::setConnectionInfo()
{
    QFETCH(int, type);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, target);
    QFETCH(int, rate);
    QFETCH(int, shownType);
    QFETCH(QString, shownHost);
    QFETCH(int, shownPort);
    QFETCH(int, shownTarget);

    CConnectionInfo info;
    info.setType(type);
    // This name is not in the port list, so the panel keeps its earlier selection. The name is
    // read just before the call so it can be compared after.
    info.setSerialName(QStringLiteral("not-a-port"));
    info.setSerialRate(rate);
    // An empty string gives a null QHostAddress. The null host row expects an empty host text.
    info.setHostAddress(QHostAddress(host));
    info.setHostPort(port);
    info.setTarget(target);
    const QString serialName = gui->serialName();
    gui->setConnectionInfo(info);

    QCOMPARE(int(gui->type()), shownType);
    QCOMPARE(gui->serialName(), serialName);
    // The rate is compared unclamped, even for -1 and 50, because the editable box shows whatever
    // number it is given.
    QCOMPARE(gui->serialRate(), rate);
    // One host and one port from the info fill both the TCP and UDP pages.
    QCOMPARE(gui->tcpHost(), shownHost);
    QCOMPARE(gui->udpHost(), shownHost);
    QCOMPARE(gui->tcpPort(), shownPort);
    QCOMPARE(gui->udpPort(), shownPort);
    QCOMPARE(gui->target(), shownTarget);
}

void TstCConnectionGui::rateText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("rate");
    QTest::newRow("in the list") << "115200" << 115200;
    QTest::newRow("not in the list") << "250000" << 250000;
    // Text with no number, and empty text, both read as rate 0.
    QTest::newRow("no number") << "fast" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TstCConnectionGui::rateText()
{
    QFETCH(QString, typed);
    QFETCH(int, rate);
    ConsoleDriver::type(driver->field(QStringLiteral("COM порт"), QStringLiteral("Скорость")), typed);
    QCOMPARE(gui->serialRate(), rate);
    // The getter, the Qt property and the info snapshot must all agree on the typed rate.
    QCOMPARE(gui->property("serialRate").toInt(), rate);
    QCOMPARE(gui->connectionInfo().serialRate(), rate);
}

void TstCConnectionGui::typeWrite()
{
    // setProperty returns true only for a declared property. It selects the UDP page.
    QVERIFY(gui->setProperty("type", int(CIOConnection::UdpConnection)));
    QCOMPARE(driver->currentPage(), QStringLiteral("UDP"));
    // Type 5 is out of range, so the page stays on UDP. InvalidConnection is also ignored and the
    // type stays UDP.
    gui->setProperty("type", 5);
    QCOMPARE(driver->currentPage(), QStringLiteral("UDP"));
    gui->setProperty("type", int(CIOConnection::InvalidConnection));
    QCOMPARE(gui->property("type").toInt(), int(CIOConnection::UdpConnection));
    gui->setType(CIOConnection::TcpConnection);
    QCOMPARE(driver->currentPage(), QStringLiteral("TCP"));
}

void TstCConnectionGui::serialNameWrite()
{
    auto *ports = driver->field<QComboBox>(QStringLiteral("COM порт"), QStringLiteral("COM порт"));
    // Two names that differ only in case, added straight to the combo, to test how names are
    // matched.
    ports->addItem(QStringLiteral("/dev/pts/a"));
    ports->addItem(QStringLiteral("/dev/pts/B"));
    gui->setSerialName(QStringLiteral("/dev/pts/B"));
    QCOMPARE(gui->serialName(), QStringLiteral("/dev/pts/B"));
    // "/dev/pts/A" matches no item because matching is case sensitive, so B stays selected.
    gui->setSerialName(QStringLiteral("/dev/pts/A"));
    QCOMPARE(gui->serialName(), QStringLiteral("/dev/pts/B"));
    QVERIFY(gui->setProperty("serialName", QStringLiteral("/dev/pts/a")));
    QCOMPARE(gui->serialName(), QStringLiteral("/dev/pts/a"));
}

void TstCConnectionGui::connection_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("portName");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("serialOrSocket");

    QTest::newRow("pseudo-terminal") << "COM порт"
                                     << "/dev/pts/7" << 3 << "3@/dev/pts/7:9600" << 1 << "/dev/pts/7";
    QTest::newRow("listed port") << "COM порт"
                                 << "ttyUSB1" << 255 << "255@/dev/ttyUSB1:9600" << 1 << "/dev/ttyUSB1";
    QTest::newRow("port without digits at the end") << "COM порт"
                                                    << "rfcomm" << 0 << "0@/dev/rfcomm:9600" << 1 << "/dev/rfcomm";
    QTest::newRow("tcp") << "TCP"
                         << "" << 7 << "tcp://7@127.0.0.1:6000" << 2 << "127.0.0.1";
    QTest::newRow("udp") << "UDP"
                         << "" << 255 << "udp://255@127.0.0.3:6001" << 3 << "127.0.0.3";
}

void TstCConnectionGui::connection()
{
    QFETCH(QString, page);
    QFETCH(QString, portName);
    QFETCH(int, target);
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(QString, serialOrSocket);

    // Only the page named by the row gets values, each with its own fixed host and port.
    if (page == QLatin1String("TCP"))
        driver->useTcp(QHostAddress(QStringLiteral("127.0.0.1")), 6000, target);
    else if (page == QLatin1String("UDP"))
        driver->useUdp(QHostAddress(QStringLiteral("127.0.0.3")), 6001, target);
    else
        driver->useSerial(portName, 9600, target);

    const CIOConnection conn = gui->connection();
    QCOMPARE(conn.toString(), text);
    // Parses the expected text back to check that type, device path or host, and target all
    // survive a round trip.
    CIOConnection back;
    QVERIFY(back.fromString(text));
    QCOMPARE(int(back.type()), type);
    QCOMPARE(back.serialOrSocket(), serialOrSocket);
    QCOMPARE(back.target(), target);
}

// The serial page row expects the TCP values. With the serial page shown, the saved host comes
// from the TCP page, while the UDP page gives its own values.
void TstCConnectionGui::savedHostFollowsPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("serial page") << "COM порт"
                                 << "127.0.0.1" << 6000;
    QTest::newRow("tcp page") << "TCP"
                              << "127.0.0.1" << 6000;
    QTest::newRow("udp page") << "UDP"
                              << "127.0.0.3" << 6001;
}

void TstCConnectionGui::savedHostFollowsPage()
{
    QFETCH(QString, page);
    QFETCH(QString, host);
    QFETCH(int, port);
    // The two pages get different hosts and ports but the same target of 9. The page shown next
    // decides which host and port the info carries.
    driver->useUdp(QHostAddress(QStringLiteral("127.0.0.3")), 6001, 9);
    driver->useTcp(QHostAddress(QStringLiteral("127.0.0.1")), 6000, 9);
    driver->showPage(page);

    const CConnectionInfo info = gui->connectionInfo();
    QCOMPARE(info.hostAddress(), QHostAddress(host));
    QCOMPARE(info.hostPort(), port);
    QCOMPARE(info.target(), 9);

    // After the restart both pages show the one saved host and port, and the page that was shown
    // comes back too.
    restart();
    QCOMPARE(driver->currentPage(), page);
    QCOMPARE(gui->tcpHost(), host);
    QCOMPARE(gui->udpHost(), host);
    QCOMPARE(gui->tcpPort(), port);
    QCOMPARE(gui->udpPort(), port);
    QCOMPARE(gui->target(), 9);
}

void TstCConnectionGui::hostNameIsNotKept()
{
    driver->showPage(QStringLiteral("TCP"));
    // A host name, not an address. The connection keeps the name as typed for socketHost but
    // lowercases it in the string form.
    ConsoleDriver::type(driver->field(QStringLiteral("TCP"), QStringLiteral("IP адрес")),
                        QStringLiteral("Controller.example"));
    QCOMPARE(gui->connection().socketHost(), QStringLiteral("Controller.example"));
    QCOMPARE(gui->connection().toString(), QStringLiteral("tcp://255@controller.example:5000"));
    // The info holds only addresses, so a name leaves it null. After the restart both host fields
    // are therefore empty, while the TCP page is still restored.
    QVERIFY(gui->connectionInfo().hostAddress().isNull());

    restart();
    QCOMPARE(driver->currentPage(), QStringLiteral("TCP"));
    QCOMPARE(gui->tcpHost(), QString());
    QCOMPARE(gui->udpHost(), QString());
}

VR_TEST_MAIN(TstCConnectionGui)
#include "tst_cconnectiongui.moc"
