/*
 * Tests the CConnectionInfo value type across four paths: its zero-valued default, the fallbacks
 * load supplies for an empty settings store, save and load through INI files inside a group, and
 * QDataStream round trips including every truncated prefix. It also checks that setters report
 * whether they changed a field, and that the whole value survives being stored as a QVariant. Each
 * settings test writes its own numbered INI file under a temporary directory created in
 * initTestCase, so no test reads another's values.
 */
#include "vrtestmain.h"

#include "cconnectioninfo.h"

#include <QDataStream>
#include <QSettings>
#include <QTemporaryDir>

// The stored connection panel values must survive the settings store and
// data streams unchanged, with the documented defaults when nothing is stored.
class TestCConnectionInfo : public QObject
{
    Q_OBJECT

    QTemporaryDir *dir = nullptr;
    // Makes each newStore name distinct: the first call gives store1.ini, the next store2.ini, and
    // so on.
    int fileCount = 0;

    // Only builds a path under dir, so it must not run before initTestCase creates the directory;
    // the file appears when a QSettings writes to it.
    QString newStore() { return dir->filePath(QStringLiteral("store%1.ini").arg(++fileCount)); }

    // Every field differs from both the constructor's zero and load's fallbacks, so a field that
    // is not carried through shows up in compareInfo. For example, type is 3 against 0 and 1, and
    // target is 17 against 0 and 255.
    static CConnectionInfo sample()
    {
        CConnectionInfo info;
        info.setType(3);
        info.setTarget(17);
        info.setSerialName(QStringLiteral("/dev/ttyUSB1"));
        info.setSerialRate(115200);
        info.setHostAddress(QHostAddress(QStringLiteral("fe80::1:2")));
        info.setHostPort(6001);
        return info;
    }

    // QCOMPARE returns only from this helper on failure, so the calling test goes on running after
    // a mismatch, although the failure is still recorded.
    static void compareInfo(const CConnectionInfo &a, const CConnectionInfo &b)
    {
        QCOMPARE(a.type(), b.type());
        QCOMPARE(a.target(), b.target());
        QCOMPARE(a.serialName(), b.serialName());
        QCOMPARE(a.serialRate(), b.serialRate());
        QCOMPARE(a.hostAddress(), b.hostAddress());
        QCOMPARE(a.hostPort(), b.hostPort());
    }

private slots:
    void initTestCase()
    {
        // first thing, before this file names the type anywhere
        QVERIFY(QMetaType::type("CConnectionInfo") != 0);
        // The directory and every store file in it live for the whole test case and are removed in
        // cleanupTestCase.
        dir = new QTemporaryDir;
        QVERIFY(dir->isValid());
    }

    void cleanupTestCase() { delete dir; }

    void defaultValue()
    {
        const CConnectionInfo info;
        QCOMPARE(info.type(), 0);
        QCOMPARE(info.target(), 0);
        QVERIFY(info.serialName().isEmpty());
        QCOMPARE(info.serialRate(), 0);
        QVERIFY(info.hostAddress().isNull());
        QCOMPARE(info.hostPort(), 0);
    }

    // A freshly named file has no keys, so each field takes load's own fallback rather than the
    // constructor's zero.
    void loadDefaults()
    {
        QSettings settings(newStore(), QSettings::IniFormat);
        CConnectionInfo info;
        info.load(settings);
        QCOMPARE(info.type(), 1);
        QCOMPARE(info.target(), 255);
        QCOMPARE(info.serialName(), QStringLiteral("COM3"));
        QCOMPARE(info.serialRate(), 9600);
        QCOMPARE(info.hostAddress(), QHostAddress(QStringLiteral("192.168.0.222")));
        QCOMPARE(info.hostPort(), 5000);
    }

    void saveAndLoad()
    {
        const QString file = newStore();
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.beginGroup(QStringLiteral("group"));
            sample().save(settings);
        }
        QSettings settings(file, QSettings::IniFormat);
        // Reading the raw keys shows that save writes under the group already entered and stores
        // the address as text.
        QCOMPARE(settings.value(QStringLiteral("group/hostAddress")).toString(), QStringLiteral("fe80::1:2"));
        QCOMPARE(settings.value(QStringLiteral("group/serialRate")).toInt(), 115200);
        // load reads keys relative to the current group, so the same group has to be entered again
        // before loading.
        settings.beginGroup(QStringLiteral("group"));
        CConnectionInfo info;
        info.load(settings);
        compareInfo(info, sample());
    }

    // Every key holds text of the wrong kind. load turns each of these into 0 or a null address
    // instead of its fallback, so a malformed value ends differently from a missing one.
    void badStoredValues()
    {
        QSettings settings(newStore(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("type"), QStringLiteral("serial"));
        settings.setValue(QStringLiteral("target"), QStringLiteral("x1"));
        settings.setValue(QStringLiteral("serialRate"), QStringLiteral("fast"));
        settings.setValue(QStringLiteral("hostAddress"), QStringLiteral("controller.local"));
        settings.setValue(QStringLiteral("hostPort"), QStringLiteral("port"));
        CConnectionInfo info;
        info.load(settings);
        QCOMPARE(info.type(), 0);
        QCOMPARE(info.target(), 0);
        QCOMPARE(info.serialRate(), 0);
        QCOMPARE(info.hostPort(), 0);
        QVERIFY(info.hostAddress().isNull());

        // Saving after the bad load replaces the strings with values of the right kind: an empty
        // string for the null address and an int for the type.
        info.save(settings);
        const QVariant address = settings.value(QStringLiteral("hostAddress"));
        QCOMPARE(address.userType(), int(QMetaType::QString));
        QCOMPARE(address.toString(), QString());
        QCOMPARE(settings.value(QStringLiteral("type")).userType(), int(QMetaType::Int));
    }

    // Each setter returns true only when the new value differs from the stored one, so setting the
    // current value returns false.
    void comparingSetters()
    {
        CConnectionInfo a = sample();
        // b is copied before the setters run and must still equal sample() afterward, so changes
        // made through a never reach a copy.
        const CConnectionInfo b = a;

        QVERIFY(!a.setType(3));
        QVERIFY(!a.setTarget(17));
        QVERIFY(!a.setSerialName(QStringLiteral("/dev/ttyUSB1")));
        QVERIFY(!a.setSerialRate(115200));
        QVERIFY(!a.setHostAddress(QHostAddress(QStringLiteral("fe80::1:2"))));
        QVERIFY(!a.setHostPort(6001));

        QVERIFY(a.setType(2));
        QVERIFY(a.setTarget(0));
        QVERIFY(a.setSerialName(QStringLiteral("COM1")));
        QVERIFY(a.setSerialRate(9600));
        QVERIFY(a.setHostAddress(QHostAddress()));
        QVERIFY(a.setHostPort(1));

        QCOMPARE(a.type(), 2);
        QCOMPARE(a.target(), 0);
        QCOMPARE(a.serialName(), QStringLiteral("COM1"));
        QCOMPARE(a.serialRate(), 9600);
        QVERIFY(a.hostAddress().isNull());
        QCOMPARE(a.hostPort(), 1);
        compareInfo(b, sample());
        QCOMPARE(CConnectionInfo().type(), 0);
    }

    void streamRoundTrip()
    {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << sample();
        }
        // qint32 fields in the stream's byte order, big-endian by default
        QCOMPARE(bytes.left(8), QByteArray::fromHex("0000000300000011"));

        CConnectionInfo info;
        // shared is copied before the read and must keep target 0, as must a new default value, so
        // streaming into info does not alter data it shared.
        const CConnectionInfo shared = info;
        QDataStream in(bytes);
        in >> info;
        QCOMPARE(in.status(), QDataStream::Ok);
        // atEnd shows that operator>> consumes exactly what operator<< wrote, leaving no bytes
        // over.
        QVERIFY(in.atEnd());
        compareInfo(info, sample());
        QCOMPARE(shared.target(), 0);
        QCOMPARE(CConnectionInfo().target(), 0);
    }

    void truncatedStream()
    {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << sample();
        }
        // Every prefix, from empty up to one byte short of the full record, must leave the stream
        // in an error state. The full length itself is covered by streamRoundTrip.
        for (int n = 0; n < bytes.size(); ++n) {
            QDataStream in(bytes.left(n));
            CConnectionInfo info;
            in >> info;
            QVERIFY(in.status() != QDataStream::Ok);
        }
    }

    void variantThroughSettings()
    {
        const QString file = newStore();
        {
            QSettings settings(file, QSettings::IniFormat);
            // QSettings writes a custom QVariant through QDataStream, so this value passes through
            // the type's stream operators.
            settings.setValue(QStringLiteral("connection"), QVariant::fromValue(sample()));
            // sync writes the file now and sets status, so a write failure is caught before the
            // file is copied.
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        // QSettings caches the files of this process: read a copy so the value comes from disk
        const QString copy = newStore();
        QVERIFY(QFile::copy(file, copy));
        QSettings settings(copy, QSettings::IniFormat);
        const QVariant value = settings.value(QStringLiteral("connection"));
        // The value read back carries the CConnectionInfo type id, not a string or byte array.
        QCOMPARE(value.userType(), qMetaTypeId<CConnectionInfo>());
        compareInfo(value.value<CConnectionInfo>(), sample());
    }
};

VR_TEST_MAIN_CORE(TestCConnectionInfo)
#include "tst_cconnectioninfo.moc"
