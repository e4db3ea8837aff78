/*
 * Checks the panel configuration value types at the byte level: a 12-byte screen block, a 28-byte
 * window block, and a whole configuration streamed as the screen block, a 32-bit window count and
 * one block per window. Small helpers stream a value into a QByteArray and back, so most tests
 * compare raw blocks with hex literals at known offsets. Other tests cover metatype registration,
 * property order, how setters narrow values into their fields, colour bytes, bytes no property
 * covers, truncated or oversized streams, implicit sharing and storage in QSettings.
 */
#include "vrtestmain.h"

#include "csettingsutils.h"
#include "cvpanelconfig.h"

#include <QBuffer>
#include <QDataStream>
#include <QMetaProperty>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Serialises a whole configuration with an explicit byte order. defaultConfigStream shows that the
// order changes only the window count's four bytes; the screen and window blocks come out the same
// either way.
QByteArray streamed(const CVPanelConfig &config, QDataStream::ByteOrder order = QDataStream::LittleEndian)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(order);
    stream << config;
    return bytes;
}

// Streams one block with the default big-endian QDataStream. The result still matches the
// little-endian hex constants, because the blocks' layout does not follow the stream's byte order.
template <typename T> QByteArray blockOf(const T &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    return bytes;
}

// Reads one block back without checking the stream status, so callers pass full-length blocks.
template <typename T> T fromBlock(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    T value;
    stream >> value;
    return value;
}

// Starts at propertyOffset, so only properties declared by the class itself are listed, in
// declaration order.
QStringList propertyNames(const QMetaObject &m)
{
    QStringList names;
    for (int i = m.propertyOffset(); i < m.propertyCount(); ++i)
        names.append(QString::fromLatin1(m.property(i).name()));
    return names;
}

// Default screen: width 32 and height 16 as little-endian 16-bit values at offsets 0 and 2, blink
// rate 0x64 (100) at 5, brightness 0x0f (15) at 6, and idle timeout 0x012c (300 seconds) at 8.
const QByteArray defaultScreenHex = "200010000064"
                                    "0f002c010000";
// Default window: rectangle as four 16-bit values left, top, right, bottom (0, 0, 31, 15), engine
// id at 12, back, text and frame colours at 15, 16 and 24, alignment 0x37 at 20, and pause at 22
// in tenths of a second (0x32, so 5 s).
const QByteArray defaultWindowHex = "000000001f000f000000000000010f00db0000023700"
                                    "3200db000000";

} // namespace

class TestCVPanelConfig : public QObject
{
    Q_OBJECT

private slots:
    // first, before any test code names the types
    void registeredBeforeMain();
    void propertyOrder();
    void defaultConfigStream_data();
    void defaultConfigStream();
    void defaultConstructedRoundTrip();
    void defaultWindow();
    void setterWraps_data();
    void setterWraps();
    void colourConversions_data();
    void colourConversions();
    void colourTable();
    void reservedBytesKept();
    void shortStreamLeavesEmptyList();
    void hugeCountFailsFast();
    void copyOnWrite();
    void settingsRoundTrip();
};

// Metatype ids grow in registration order, so these comparisons require the configuration type to
// be registered first, then the window type, then the screen type. Only the window and screen
// types carry the movable flag.
void TestCVPanelConfig::registeredBeforeMain()
{
    const int config = QMetaType::type("CVPanelConfig");
    const int engine = QMetaType::type("CVPanelEngineConfig");
    const int screen = QMetaType::type("CVPanelScreenConfig");
    QVERIFY(config > 0);
    QVERIFY(engine > config);
    QVERIFY(screen > engine);
    QCOMPARE(QMetaType::metaObjectForType(config), &CVPanelConfig::staticMetaObject);
    QCOMPARE(QMetaType::metaObjectForType(engine), &CVPanelEngineConfig::staticMetaObject);
    QCOMPARE(QMetaType::metaObjectForType(screen), &CVPanelScreenConfig::staticMetaObject);
    QVERIFY(QMetaType::typeFlags(engine) & QMetaType::MovableType);
    QVERIFY(QMetaType::typeFlags(screen) & QMetaType::MovableType);
    QVERIFY(!(QMetaType::typeFlags(config) & QMetaType::MovableType));

    // the stream operators are registered too
    const CVPanelConfig value = CVPanelConfig::defaultConfig();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // QMetaType::save must reach the same stream operator as streamed(), so its bytes equal the
    // direct stream.
    QVERIFY(QMetaType::save(out, config, &value));
    QCOMPARE(bytes, streamed(value));
    CVPanelScreenConfig s;
    // These load streams keep the default big-endian order, yet width 32 and alignment 0x37 still
    // come out, because the block layout does not follow the stream's byte order.
    QDataStream in(QByteArray::fromHex(defaultScreenHex));
    QVERIFY(QMetaType::load(in, screen, &s));
    QCOMPARE(s.screenSize(), QSize(32, 16));
    CVPanelEngineConfig e;
    QDataStream in2(QByteArray::fromHex(defaultWindowHex));
    QVERIFY(QMetaType::load(in2, engine, &e));
    QCOMPARE(e.textAlign(), 0x37);
}

void TestCVPanelConfig::propertyOrder()
{
    // The order matters because the GUI test compares the editors' property lists with these lists
    // name by name and type by type.
    QCOMPARE(propertyNames(CVPanelScreenConfig::staticMetaObject),
             QStringList({"screenSize", "blinkRate", "brightness", "idleTimeout", "matrixType"}));
    QCOMPARE(propertyNames(CVPanelEngineConfig::staticMetaObject),
             QStringList({"engineRect", "textOffset", "engineId", "animation", "animRate", "backColor", "textColor",
                          "textFlags", "textFontIdx", "textKerning", "textAlign", "textFrame", "textPause", "textSpace",
                          "frameColor"}));
    // The configuration declares no properties; its screen and windows are reached only through
    // accessors and streaming.
    QCOMPARE(CVPanelConfig::staticMetaObject.propertyCount(), 0);
}

void TestCVPanelConfig::defaultConfigStream_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QByteArray>("count");
    // The count is the single window of the default configuration, as a 32-bit value in each byte
    // order.
    QTest::newRow("little-endian") << int(QDataStream::LittleEndian) << QByteArray("01000000");
    QTest::newRow("big-endian") << int(QDataStream::BigEndian) << QByteArray("00000001");
}

void TestCVPanelConfig::defaultConfigStream()
{
    QFETCH(int, order);
    QFETCH(QByteArray, count);
    const QByteArray bytes = streamed(CVPanelConfig::defaultConfig(), QDataStream::ByteOrder(order));
    // 44 bytes: 12 for the screen, 4 for the count and 28 for the one window.
    QCOMPARE(bytes.size(), 44);
    QCOMPARE(bytes.toHex(), defaultScreenHex + count + defaultWindowHex);

    // and back in the same byte order
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::ByteOrder(order));
    CVPanelConfig back;
    in >> back;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(back.engines().size(), 1);
    // Re-streaming in little-endian and comparing with the default checks that every field
    // survived the round trip.
    QCOMPARE(streamed(back), streamed(CVPanelConfig::defaultConfig()));
}

void TestCVPanelConfig::defaultConstructedRoundTrip()
{
    // An empty configuration streams as an all-zero screen block plus a zero count: 12 + 4 = 16
    // bytes.
    const QByteArray bytes = streamed(CVPanelConfig());
    QCOMPARE(bytes, QByteArray(16, '\0'));

    // Starting from the default shows that reading replaces both the screen and the window list
    // rather than merging into them.
    CVPanelConfig back = CVPanelConfig::defaultConfig();
    QDataStream in(bytes);
    in >> back;
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(back.engines().isEmpty());
    QCOMPARE(blockOf(back.screen()), QByteArray(12, '\0'));
}

void TestCVPanelConfig::defaultWindow()
{
    // A default-constructed window is all zero bytes, and colour byte 0 reads as black. The
    // default configuration's window differs: it holds 0xDB (white) at the text and frame offsets.
    const CVPanelEngineConfig engine;
    QCOMPARE(engine.engineRect(), QRect(QPoint(0, 0), QPoint(0, 0)));
    QCOMPARE(engine.backColor(), QColor(Qt::black));
    QCOMPARE(engine.textColor(), QColor(Qt::black));
    QCOMPARE(engine.frameColor(), QColor(Qt::black));
    QCOMPARE(blockOf(engine), QByteArray(28, '\0'));
}

void TestCVPanelConfig::setterWraps_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QVariant>("read");
    // the block is zero but for these bytes at this offset
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");

    // Each row traces a narrowing store. idleTimeout keeps whole seconds in 16 bits: 1999 ms → 1 s
    // → 1000 ms, and 65536000 ms → 65536 s → 0, while -500 stores 0. blinkRate and engineId keep
    // one byte: 300 → 44, 257 → 1. textPause keeps tenths in one byte: 149 → 1 → 100, 25600 → 256
    // → 0. Coordinates wrap at 16 bits: 70000 → 4464, 40000 → -25536, 32768 → -32768.
    QTest::newRow("idleTimeout 1999") << QByteArray("idleTimeout") << QVariant(1999) << QVariant(1000) << 8
                                      << QByteArray("0100");
    QTest::newRow("idleTimeout -500") << QByteArray("idleTimeout") << QVariant(-500) << QVariant(0) << 8
                                      << QByteArray("0000");
    QTest::newRow("idleTimeout 65536000")
        << QByteArray("idleTimeout") << QVariant(65536000) << QVariant(0) << 8 << QByteArray("0000");
    QTest::newRow("screenSize 40000") << QByteArray("screenSize") << QVariant(QSize(40000, 16))
                                      << QVariant(QSize(-25536, 16)) << 0 << QByteArray("409c1000");
    QTest::newRow("blinkRate 300") << QByteArray("blinkRate") << QVariant(300) << QVariant(44) << 5 << QByteArray("2c");
    QTest::newRow("textPause 149") << QByteArray("textPause") << QVariant(149) << QVariant(100) << 22
                                   << QByteArray("01");
    QTest::newRow("textPause 25600") << QByteArray("textPause") << QVariant(25600) << QVariant(0) << 22
                                     << QByteArray("00");
    QTest::newRow("engineRect wraps") << QByteArray("engineRect") << QVariant(QRect(QPoint(-1, 2), QPoint(70000, 3)))
                                      << QVariant(QRect(QPoint(-1, 2), QPoint(4464, 3))) << 0
                                      << QByteArray("ffff020070110300");
    QTest::newRow("textOffset wraps") << QByteArray("textOffset") << QVariant(QPoint(-2, 32768))
                                      << QVariant(QPoint(-2, -32768)) << 8 << QByteArray("feff0080");
    QTest::newRow("engineId 257") << QByteArray("engineId") << QVariant(257) << QVariant(1) << 12 << QByteArray("01");
}

void TestCVPanelConfig::setterWraps()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, written);
    QFETCH(QVariant, read);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);

    CVPanelScreenConfig screen;
    CVPanelEngineConfig engine;
    const QMetaObject *m = &CVPanelScreenConfig::staticMetaObject;
    void *gadget = &screen;
    int size = 12;
    // A name the screen gadget does not know is taken as a window property, which switches the
    // target gadget and the expected block size from 12 to 28 bytes.
    if (m->indexOfProperty(property) < 0) {
        m = &CVPanelEngineConfig::staticMetaObject;
        gadget = &engine;
        size = 28;
    }
    const QMetaProperty p = m->property(m->indexOfProperty(property));
    QVERIFY(p.isValid());
    QVERIFY(p.writeOnGadget(gadget, written));
    QCOMPARE(p.readOnGadget(gadget), read);
    // The expected block is zero except for the row's bytes, which proves the setter touched no
    // other field.
    QByteArray block(size, '\0');
    const QByteArray raw = QByteArray::fromHex(bytes);
    block.replace(offset, raw.size(), raw);
    QCOMPARE(gadget == &screen ? blockOf(screen) : blockOf(engine), block);
}

void TestCVPanelConfig::colourConversions_data()
{
    QTest::addColumn<QColor>("written");
    QTest::addColumn<int>("colorByte");
    QTest::addColumn<QColor>("read");
    QTest::newRow("white") << QColor(Qt::white) << 0xDB << QColor(Qt::white);
    // The colour written is not always the one read: (200, 100, 50) stores 0xC8 and reads as pure
    // red, grey 0x55 stores 0x49 and reads black, and an invalid colour stores 0.
    QTest::newRow("200,100,50") << QColor(200, 100, 50) << 0xC8 << QColor(255, 0, 0);
    QTest::newRow("black") << QColor(Qt::black) << 0x00 << QColor(Qt::black);
    QTest::newRow("levels 1 only") << QColor(0x55, 0x55, 0x55) << 0x49 << QColor(Qt::black);
    QTest::newRow("invalid") << QColor() << 0x00 << QColor(Qt::black);
}

void TestCVPanelConfig::colourConversions()
{
    QFETCH(QColor, written);
    QFETCH(int, colorByte);
    QFETCH(QColor, read);

    CVPanelEngineConfig engine;
    engine.setBackColor(written);
    engine.setTextColor(written);
    engine.setFrameColor(written);
    const QByteArray block = blockOf(engine);
    // Bytes 15, 16 and 24 hold the back, text and frame colours. Writing one colour to all three
    // checks each mapping at its own offset.
    QCOMPARE(int(uchar(block.at(15))), colorByte);
    QCOMPARE(int(uchar(block.at(16))), colorByte);
    QCOMPARE(int(uchar(block.at(24))), colorByte);
    QCOMPARE(engine.backColor(), read);
    // Even an invalid written colour must come back as a valid colour, here black.
    QVERIFY(engine.textColor().isValid());
    QCOMPARE(engine.textColor(), read);
    QCOMPARE(engine.frameColor(), read);
}

void TestCVPanelConfig::colourTable()
{
    // One entry for each possible colour byte, each fully opaque.
    const QVector<QRgb> table = panelColorTable();
    QCOMPARE(table.size(), 256);
    QCOMPARE(table.at(0x00), qRgb(0, 0, 0));
    QCOMPARE(table.at(0x49), qRgb(0x55, 0x55, 0x55));
    QCOMPARE(table.at(0x24), qRgb(0, 0, 0));
    QCOMPARE(table.at(0xDB), qRgb(255, 255, 255));
    QCOMPARE(table.at(0xC0), qRgb(255, 0, 0));
    QCOMPARE(table.at(0x92), qRgb(0xAA, 0xAA, 0xAA));
    for (QRgb rgb : table)
        QCOMPARE(qAlpha(rgb), 255);
}

// Bytes no property covers (screen 7, 10, 11; window 25, 27) must survive a read, a setter call
// and a write. The expected block is patched only with the setter's own byte, so any other
// difference fails.
void TestCVPanelConfig::reservedBytesKept()
{
    QByteArray screenBlock = QByteArray::fromHex(defaultScreenHex);
    screenBlock[7] = char(0xA5);
    screenBlock[10] = char(0x5A);
    screenBlock[11] = char(0x01);
    QByteArray windowBlock = QByteArray::fromHex(defaultWindowHex);
    windowBlock[25] = char(0x11);
    windowBlock[27] = char(0x33);

    CVPanelScreenConfig screen = fromBlock<CVPanelScreenConfig>(screenBlock);
    screen.setBrightness(3);
    screenBlock[6] = char(3);
    QCOMPARE(blockOf(screen), screenBlock);
    CVPanelEngineConfig engine = fromBlock<CVPanelEngineConfig>(windowBlock);
    engine.setTextSpace(7);
    windowBlock[23] = char(7);
    QCOMPARE(blockOf(engine), windowBlock);
}

void TestCVPanelConfig::shortStreamLeavesEmptyList()
{
    // Three windows stream as 16 + 3 × 28 = 100 bytes. Cutting at 54 leaves the first window whole
    // and the second 18 bytes short.
    CVPanelConfig three = CVPanelConfig::defaultConfig();
    three.addEngine(CVPanelEngineConfig());
    three.addEngine(CVPanelEngineConfig());
    const QByteArray bytes = streamed(three);
    QCOMPARE(bytes.size(), 16 + 3 * 28);

    CVPanelConfig back = CVPanelConfig::defaultConfig();
    QDataStream in(bytes.left(16 + 28 + 10));
    in.setByteOrder(QDataStream::LittleEndian);
    in >> back;
    QCOMPARE(in.status(), QDataStream::ReadPastEnd);
    // A failed read drops the whole list, including the window that did arrive, while the screen
    // read before the list is kept.
    QVERIFY(back.engines().isEmpty());
    QCOMPARE(blockOf(back.screen()), QByteArray::fromHex(defaultScreenHex));

    // a screen cut short keeps the bytes that arrived and reads no list
    CVPanelConfig cut;
    QDataStream in2(QByteArray::fromHex("2000"));
    in2 >> cut;
    QCOMPARE(in2.status(), QDataStream::ReadPastEnd);
    // Only the width's two bytes arrived, so the height stays 0.
    QCOMPARE(cut.screen().screenSize(), QSize(32, 0));
    QVERIFY(cut.engines().isEmpty());
}

void TestCVPanelConfig::hugeCountFailsFast()
{
    // 4 000 000 000 windows claimed, one present: nothing is sized by the count
    const QByteArray bytes =
        QByteArray(12, '\0') + QByteArray::fromHex("00286bee") + QByteArray::fromHex(defaultWindowHex);
    CVPanelConfig back = CVPanelConfig::defaultConfig();
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    in >> back;
    QCOMPARE(in.status(), QDataStream::ReadPastEnd);
    QVERIFY(back.engines().isEmpty());
    // atEnd shows that the one window present was consumed before the read failed, and the list is
    // still left empty.
    QVERIFY(in.atEnd());
}

// Each value type shares its data between copies and detaches on write. In every case checked
// here, changes made to a copy through setters, setScreen, addEngine or a stream read leave the
// original and a fresh default untouched.
void TestCVPanelConfig::copyOnWrite()
{
    CVPanelScreenConfig screen;
    CVPanelScreenConfig screenCopy = screen;
    screenCopy.setBrightness(9);
    QCOMPARE(screen.brightness(), 0);
    QCOMPARE(CVPanelScreenConfig().brightness(), 0);
    QCOMPARE(screenCopy.brightness(), 9);

    CVPanelEngineConfig engine;
    engine.setEngineId(4);
    CVPanelEngineConfig engineCopy = engine;
    engineCopy.setEngineId(5);
    QCOMPARE(engine.engineId(), 4);
    QCOMPARE(engineCopy.engineId(), 5);
    QCOMPARE(CVPanelEngineConfig().engineId(), 0);

    const CVPanelConfig original = CVPanelConfig::defaultConfig();
    CVPanelConfig copy = original;
    copy.addEngine(engine);
    CVPanelScreenConfig wider = copy.screen();
    wider.setScreenSize(QSize(64, 32));
    copy.setScreen(wider);
    QCOMPARE(original.engines().size(), 1);
    QCOMPARE(original.screen().screenSize(), QSize(32, 16));
    QCOMPARE(copy.engines().size(), 2);
    QCOMPARE(copy.screen().screenSize(), QSize(64, 32));
    QVERIFY(CVPanelConfig().engines().isEmpty());

    // a stream read into a copy leaves the original alone
    CVPanelConfig readInto = original;
    QDataStream in(streamed(CVPanelConfig()));
    in >> readInto;
    QCOMPARE(streamed(original), streamed(CVPanelConfig::defaultConfig()));
    QVERIFY(readInto.engines().isEmpty());
}

// saveValue must store the configuration as one variant under one key, and loadValue must return
// it with its own metatype and identical bytes. The second window makes the round trip carry more
// than the default.
void TestCVPanelConfig::settingsRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("panel.ini"));
    CVPanelConfig config = CVPanelConfig::defaultConfig();
    CVPanelEngineConfig second;
    second.setEngineRect(QRect(32, 0, 32, 16));
    second.setTextColor(Qt::yellow);
    config.addEngine(second);
    {
        QSettings settings(path, QSettings::IniFormat);
        saveValue(&settings, QStringLiteral("config"), QVariant::fromValue(config));
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    QSettings settings(path, QSettings::IniFormat);
    // one plain value, not a tree of keys
    QVERIFY(settings.childGroups().isEmpty());
    QVERIFY(settings.contains(QStringLiteral("config")));
    const QVariant v = loadValue(&settings, QStringLiteral("config"));
    QCOMPARE(v.userType(), qMetaTypeId<CVPanelConfig>());
    QCOMPARE(streamed(v.value<CVPanelConfig>()), streamed(config));
}

VR_TEST_MAIN_CORE(TestCVPanelConfig)
#include "tst_cvpanelconfig.moc"
