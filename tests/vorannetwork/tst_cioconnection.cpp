/*
 * Tests CIOConnection, a gadget that describes a serial, TCP or UDP connection by type, target,
 * port or host name, and rate or port number. Tables drive fromString and toString: which texts
 * parse as which type, exactly what text each field set prints, and that printing then parsing
 * gives back the same value for every target from -1 to 255. Other slots check the meta-object's
 * properties and aliases, the default value, sharing on copy, and serialDeviceName's mapping of
 * listed port names to device paths.
 */
#include "vrtestmain.h"

#include "cioconnection.h"

#include <QMetaProperty>

// Connection descriptions travel between the panel, the manager and the
// requests only as text, so the text form must read back what it wrote.
class TestCIOConnection : public QObject
{
    Q_OBJECT

    static CIOConnection make(int type, int target, const QString &name, int number)
    {
        // The int type is cast without a range check, so a table row can pass a value outside the
        // enum, such as 9.
        CIOConnection c;
        c.setType(CIOConnection::ConnectionType(type));
        c.setTarget(target);
        c.setSerialOrSocket(name);
        c.setPortOrRate(number);
        return c;
    }

private slots:
    void initTestCase()
    {
        // before anything here names the type: the registration ran before main
        QVERIFY(QMetaType::type("CIOConnection") != 0);
    }

    void metaObject()
    {
        const int id = QMetaType::type("CIOConnection");
        QCOMPARE(id, qMetaTypeId<CIOConnection>());
        QVERIFY(QMetaType::typeFlags(id) & QMetaType::IsGadget);
        QCOMPARE(QMetaType::metaObjectForType(id), &CIOConnection::staticMetaObject);

        const QMetaObject &mo = CIOConnection::staticMetaObject;
        // Properties are checked by index in declaration order. serialName, socketHost, serialRate
        // and socketPort are the unstored entries; the aliases below show that they read and write
        // the same fields as serialOrSocket and portOrRate.
        const QStringList names = {"type",       "target",     "serialOrSocket", "serialName",
                                   "socketHost", "portOrRate", "serialRate",     "socketPort"};
        const QList<bool> stored = {true, true, true, false, false, true, false, false};
        // The count must match exactly, so adding a property means extending both lists.
        QCOMPARE(mo.propertyCount(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            const QMetaProperty p = mo.property(i);
            QCOMPARE(QString::fromLatin1(p.name()), names.at(i));
            QCOMPARE(p.isStored(), stored.at(i));
            QVERIFY(p.isWritable());
        }
        QVERIFY(mo.indexOfEnumerator("ConnectionType") >= 0);
        QVERIFY(mo.indexOfEnumerator("Define") >= 0);

        // the aliases reach the same fields through the meta-object
        CIOConnection c;
        // writeOnGadget returns false when the write does not happen, so these lines check the
        // write itself as well as its effect.
        QVERIFY(mo.property(mo.indexOfProperty("socketHost")).writeOnGadget(&c, QStringLiteral("plc")));
        QVERIFY(mo.property(mo.indexOfProperty("serialRate")).writeOnGadget(&c, 19200));
        QCOMPARE(c.serialOrSocket(), QStringLiteral("plc"));
        QCOMPARE(c.serialName(), QStringLiteral("plc"));
        // A value written as a serial rate reads back as a socket port, so the aliases of both
        // connection kinds land in the one portOrRate field.
        QCOMPARE(c.socketPort(), 19200);
        QCOMPARE(mo.property(mo.indexOfProperty("portOrRate")).readOnGadget(&c).toInt(), 19200);
    }

    // Both numbers default to -1, which the tables treat as no target and no number, and an
    // invalid type prints as empty text.
    void defaultValue()
    {
        const CIOConnection c;
        QCOMPARE(c.type(), CIOConnection::InvalidConnection);
        QCOMPARE(c.target(), -1);
        QVERIFY(c.serialOrSocket().isEmpty());
        QCOMPARE(c.portOrRate(), -1);
        QCOMPARE(c.toString(), QString());
    }

    void copyOnWrite()
    {
        CIOConnection a = make(CIOConnection::SerialConnection, 7, QStringLiteral("COM3"), 9600);
        // Assignment shares the data; the first setter on b detaches it, so a keeps target 7 and
        // COM3.
        CIOConnection b = a;
        b.setTarget(8);
        b.setSerialName(QStringLiteral("COM4"));
        QCOMPARE(a.target(), 7);
        QCOMPARE(a.serialName(), QStringLiteral("COM3"));
        QCOMPARE(b.toString(), QStringLiteral("8@COM4:9600"));
        // the shared default record stays untouched
        QCOMPARE(CIOConnection().type(), CIOConnection::InvalidConnection);
        QCOMPARE(CIOConnection().target(), -1);
    }

    void fromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");

        const int serial = CIOConnection::SerialConnection;
        const int tcp = CIOConnection::TcpConnection;
        const int udp = CIOConnection::UdpConnection;

        // Failing rows expect the default fields (type 0, -1, empty, -1), because fromString
        // replaces the old value even when it fails.
        QTest::newRow("empty") << "" << false << 0 << -1 << "" << -1;
        QTest::newRow("blank") << " \t " << false << 0 << -1 << "" << -1;
        // Surrounding blanks are trimmed, the part before @ becomes the target, and the name keeps
        // its case.
        QTest::newRow("serial with address") << "  7@com12:115200 " << true << serial << 7 << "com12" << 115200;
        QTest::newRow("serial") << "COM3:9600" << true << serial << -1 << "COM3" << 9600;
        QTest::newRow("serial address 0") << "0@COM1:9600" << true << serial << 0 << "COM1" << 9600;
        // A rate too large for int still counts as serial, but the number reads as 0.
        QTest::newRow("serial huge rate") << "COM1:99999999999" << true << serial << -1 << "COM1" << 0;
        QTest::newRow("tcp") << "tcp://10.0.0.5:6000" << true << tcp << -1 << "10.0.0.5" << 6000;
        QTest::newRow("udp") << "udp://3@plc:6000" << true << udp << 3 << "plc" << 6000;
        QTest::newRow("UDP") << "UDP://3@plc:6000" << true << udp << 3 << "plc" << 6000;
        // Without a scheme, a name that is not taken as a serial port becomes a TCP host.
        QTest::newRow("bare host") << "10.0.0.5:6000" << true << tcp << -1 << "10.0.0.5" << 6000;
        QTest::newRow("bare name") << "plc:6000" << true << tcp << -1 << "plc" << 6000;
        QTest::newRow("no port") << "tcp://10.0.0.5" << true << tcp << -1 << "10.0.0.5" << -1;
        // A non-numeric part before @ is dropped and target stays -1, while the rest still parses.
        QTest::newRow("user not a number") << "tcp://abc@plc:6000" << true << tcp << -1 << "plc" << 6000;
        QTest::newRow("tcp address 0") << "tcp://0@plc:6000" << true << tcp << 0 << "plc" << 6000;
        // Schemes other than udp, which is matched in any case, read as TCP.
        QTest::newRow("http") << "http://5@plc:6000" << true << tcp << 5 << "plc" << 6000;
        // The brackets around an IPv6 host are not kept in the stored name.
        QTest::newRow("ipv6 bare") << "[::1]:5000" << true << tcp << -1 << "::1" << 5000;
        QTest::newRow("ipv6 udp") << "udp://2@[fe80::1]:5000" << true << udp << 2 << "fe80::1" << 5000;
        QTest::newRow("dev path") << "/dev/ttyUSB0:9600" << true << serial << -1 << "/dev/ttyUSB0" << 9600;
        // Nested /dev/ paths read as serial, even with a target prefix and leading blank.
        QTest::newRow("pts path") << " 7@/dev/pts/3:9600" << true << serial << 7 << "/dev/pts/3" << 9600;
        QTest::newRow("ttyS0") << "ttyS0:115200" << true << serial << -1 << "ttyS0" << 115200;
        QTest::newRow("ttyUSB0") << "0@ttyUSB0:9600" << true << serial << 0 << "ttyUSB0" << 9600;
        QTest::newRow("ttyACM0") << "12@ttyACM0:19200" << true << serial << 12 << "ttyACM0" << 19200;
    }

    void fromString()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, type);
        QFETCH(int, target);
        QFETCH(QString, name);
        QFETCH(int, number);

        // whatever stood before is replaced
        CIOConnection c = make(CIOConnection::UdpConnection, 9, QStringLiteral("old"), 1);
        QCOMPARE(c.fromString(text), ok);
        QCOMPARE(int(c.type()), type);
        QCOMPARE(c.target(), target);
        QCOMPARE(c.serialOrSocket(), name);
        QCOMPARE(c.portOrRate(), number);
    }

    void notSerial_data()
    {
        // Texts close to the serial forms that must not parse as serial; whether they parse as TCP
        // or fail is left open.
        QTest::addColumn<QString>("text");
        // A COM name with a rate of -1, or with no rate at all, is not serial.
        QTest::newRow("rate -1") << "COM3:-1";
        QTest::newRow("no rate") << "COM3";
        QTest::newRow("tty without rate") << "ttyUSB0";
        QTest::newRow("tty alone") << "tty:9600";
        QTest::newRow("host named tty") << "ttyserver:5000";
        QTest::newRow("dev alone") << "/dev/:9600";
        QTest::newRow("other name") << "LPT1:9600";
        // A blank inside the name is enough to rule out serial.
        QTest::newRow("blank inside") << "COM 3:9600";
    }

    void notSerial()
    {
        QFETCH(QString, text);
        CIOConnection c;
        c.fromString(text);
        QVERIFY(c.type() != CIOConnection::SerialConnection);
    }

    void toString_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");

        const int serial = CIOConnection::SerialConnection;
        const int tcp = CIOConnection::TcpConnection;
        const int udp = CIOConnection::UdpConnection;

        // An empty expected text means toString cannot write these fields.
        QTest::newRow("invalid") << 0 << 7 << "COM3" << 9600 << "";
        // A type outside the enum prints as empty, like the invalid type.
        QTest::newRow("unknown type") << 9 << 7 << "COM3" << 9600 << "";
        QTest::newRow("serial with address") << serial << 7 << "COM3" << 9600 << "7@COM3:9600";
        QTest::newRow("serial no address") << serial << -1 << "COM3" << 9600 << "COM3:9600";
        // Any negative target is left out, while 0 is written.
        QTest::newRow("serial negative") << serial << -5 << "COM3" << 9600 << "COM3:9600";
        QTest::newRow("serial address 0") << serial << 0 << "COM3" << 9600 << "0@COM3:9600";
        // Serial output keeps a rate of -1, although notSerial shows that COM3:-1 does not parse
        // back as serial.
        QTest::newRow("serial rate -1") << serial << -1 << "COM3" << -1 << "COM3:-1";
        QTest::newRow("serial pts") << serial << 7 << "/dev/pts/3" << 9600 << "7@/dev/pts/3:9600";
        QTest::newRow("tcp") << tcp << 7 << "controller" << 5000 << "tcp://7@controller:5000";
        QTest::newRow("udp") << udp << -1 << "controller" << 5000 << "udp://controller:5000";
        QTest::newRow("tcp address 0") << tcp << 0 << "plc" << 5000 << "tcp://0@plc:5000";
        // Host names are written in lower case, which is why roundTrip carries a separate
        // readName.
        QTest::newRow("upper-case host") << tcp << -1 << "Controller" << 5000 << "tcp://controller:5000";
        // An IPv6 host is bracketed so the colon before the port stays unambiguous.
        QTest::newRow("ipv6") << udp << 3 << "::1" << 5000 << "udp://3@[::1]:5000";
        QTest::newRow("no port") << tcp << -1 << "plc" << -1 << "tcp://plc";
        // A port above 65535, or any negative port other than -1, gives empty text, while -1 just
        // leaves the port out.
        QTest::newRow("port too large") << tcp << -1 << "plc" << 65536 << "";
        QTest::newRow("port -2") << udp << 1 << "plc" << -2 << "";
    }

    void toString()
    {
        QFETCH(int, type);
        QFETCH(int, target);
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(QString, text);
        QCOMPARE(make(type, target, name, number).toString(), text);
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        // readName is the name fromString returns; it differs from name only when toString has
        // lowered a host's case.
        QTest::addColumn<QString>("readName");

        const int serial = CIOConnection::SerialConnection;
        const int tcp = CIOConnection::TcpConnection;
        const int udp = CIOConnection::UdpConnection;

        QTest::newRow("COM3") << serial << "COM3" << 9600 << "COM3";
        QTest::newRow("com12 rate 0") << serial << "com12" << 0 << "com12";
        QTest::newRow("ttyUSB0") << serial << "ttyUSB0" << 115200 << "ttyUSB0";
        QTest::newRow("ttyS1") << serial << "ttyS1" << 2400 << "ttyS1";
        QTest::newRow("dev ttyUSB0") << serial << "/dev/ttyUSB0" << 9600 << "/dev/ttyUSB0";
        QTest::newRow("pts") << serial << "/dev/pts/17" << 57600 << "/dev/pts/17";
        QTest::newRow("tcp address") << tcp << "10.0.0.5" << 6000 << "10.0.0.5";
        QTest::newRow("tcp port 0") << tcp << "plc" << 0 << "plc";
        QTest::newRow("udp port max") << udp << "plc.example" << 65535 << "plc.example";
        QTest::newRow("host case") << tcp << "Controller.Local" << 5000 << "controller.local";
        QTest::newRow("ipv6") << udp << "fe80::1" << 5000 << "fe80::1";
        QTest::newRow("loopback") << tcp << "127.0.0.1" << 5000 << "127.0.0.1";
    }

    void roundTrip()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(QString, readName);

        // Each row runs 257 times, for targets -1 through 255, so the text both with and without
        // an @ prefix is round-tripped.
        for (int target = -1; target <= 255; ++target) {
            const CIOConnection c = make(type, target, name, number);
            const QString text = c.toString();
            CIOConnection back;
            QVERIFY2(back.fromString(text), qPrintable(text));
            QCOMPARE(int(back.type()), type);
            QCOMPARE(back.target(), target);
            QCOMPARE(back.serialOrSocket(), readName);
            QCOMPARE(back.portOrRate(), number);
            // Printing the parsed value must give identical text, so a second pass through the
            // text form changes nothing.
            QCOMPARE(back.toString(), text);
        }
    }

    void serialDeviceName_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("device");
        // A name without a slash gets /dev/ in front, a full path passes unchanged, and an empty
        // name stays empty.
        QTest::newRow("tty with a number") << "ttyUSB1" << "/dev/ttyUSB1";
        QTest::newRow("no digits at the end") << "rfcomm" << "/dev/rfcomm";
        QTest::newRow("other letters") << "cu.usbserial0" << "/dev/cu.usbserial0";
        QTest::newRow("full path") << "/dev/pts/7" << "/dev/pts/7";
        QTest::newRow("none") << "" << "";
    }

    // every port the system lists comes back from the text form as that serial port
    void serialDeviceName()
    {
        QFETCH(QString, listed);
        QFETCH(QString, device);
        QCOMPARE(CIOConnection::serialDeviceName(listed), device);
        // An empty name gives no device to round-trip.
        if (device.isEmpty())
            return;
        const CIOConnection c = make(CIOConnection::SerialConnection, 5, device, 9600);
        CIOConnection back;
        // serialDeviceName's output must be a form that fromString reads as serial, including
        // /dev/rfcomm, which does not end in a digit.
        QVERIFY(back.fromString(c.toString()));
        QCOMPARE(int(back.type()), int(CIOConnection::SerialConnection));
        QCOMPARE(back.serialName(), device);
    }
};

VR_TEST_MAIN_CORE(TestCIOConnection)
#include "tst_cioconnection.moc"
