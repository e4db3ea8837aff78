/*
 * Tests the settings helpers that save and load QVariant values, gadgets and object properties in
 * an INI-format QSettings, and the meta-object helpers that pick properties by flags and copy them
 * between a CObject and a gadget. Each test gets its own temporary directory from init(), and
 * store() opens a new QSettings on the same file each time. Writes happen in an inner scope so
 * that the QSettings is destroyed, and its data written, before a second store reads the file
 * back, often through freshStore. The types declared first cover each saving path: stream
 * operators, whole gadgets, gadgets kept property by property, and QObjects with class info.
 * sameValue compares loaded and expected values while allowing for the text that an INI file
 * returns.
 */
#include "cmetautils.h"
#include "cobject.h"
#include "csettingsutils.h"
#include "ctypetraitgadget.h"
#include "cvoranapplication.h"
#include "freshstore.h"
#include "vrtestmain.h"

#include <QByteArrayList>
#include <QDataStream>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>

#include <memory>

// Lets the data-driven tests below put meta-object pointers, including a null one, into a QTest
// column.
Q_DECLARE_METATYPE(const QMetaObject *)

// A value type that QSettings keeps through its stream operators.
struct StreamValue
{
    // Written as a qint32 by operator<< so that the field has the same width in the stream on
    // every platform.
    int number = 0;
    QString label;
    // Registered as the type's equals comparator in initTestCase, which lets QVariant == compare
    // two StreamValue values in sameValue's last branch.
    bool operator==(const StreamValue &other) const { return number == other.number && label == other.label; }
};
// Declares the type to QVariant; its stream operators are registered at run time in initTestCase,
// and QSettings needs them to keep the value.
Q_DECLARE_METATYPE(StreamValue)

QDataStream &operator<<(QDataStream &stream, const StreamValue &value)
{
    // The number comes before the label, and operator>> must read the two fields in this same
    // order.
    return stream << qint32(value.number) << value.label;
}

// Reads into a qint32 first, matching the width written, and then assigns it to the int field.
QDataStream &operator>>(QDataStream &stream, StreamValue &value)
{
    qint32 number = 0;
    stream >> number >> value.label;
    value.number = number;
    return stream;
}

// A gadget kept whole through its stream operators, as the panel configuration is.
struct PlainGadget
{
    // Has no storeAsProperties class info, so the "gadget without class info" row expects it saved
    // as the single key K through its stream operators.
    Q_GADGET
    Q_PROPERTY(int width MEMBER width)

public:
    int width = 1;
    // Needed by QMetaType::registerEqualsComparator so that a loaded and a saved PlainGadget
    // compare equal through QVariant.
    bool operator==(const PlainGadget &other) const { return width == other.width; }
};
Q_DECLARE_METATYPE(PlainGadget)

QDataStream &operator<<(QDataStream &stream, const PlainGadget &value)
{
    return stream << qint32(value.width);
}

QDataStream &operator>>(QDataStream &stream, PlainGadget &value)
{
    qint32 width = 0;
    stream >> width;
    value.width = width;
    return stream;
}

// A gadget kept property by property.
struct StoredGadget
{
    // Carries storeAsProperties "true", so each stored property becomes a sub-key under the
    // value's key; the alias property is STORED false, and the "gadget by properties" row expects
    // no alias key.
    Q_GADGET
    Q_CLASSINFO("storeAsProperties", "true")
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(QVariantList items MEMBER items)
    Q_PROPERTY(int alias MEMBER count STORED false)

public:
    // This default and count's 7 show up when loading: gadgetStartsFromDefaultConstructed expects
    // a missing count to come back as 7, not as the fallback's value.
    QString name = QStringLiteral("default");
    int count = 7;
    // A list inside a gadget is written as its own nested tree, K/items/size, K/items/metaTypeName
    // and K/items/N/value.
    QVariantList items;
};
Q_DECLARE_METATYPE(StoredGadget)

// A gadget kept property by property whose enum and flags come back from a fresh store as text.
struct ModeGadget
{
    // Kept property by property; its enum and flags properties are written as the keys K/mode and
    // K/modes, and loading must turn them back into a ModeGadget with equal values.
    Q_GADGET
    Q_CLASSINFO("storeAsProperties", "true")
    Q_PROPERTY(Mode mode MEMBER mode)
    Q_PROPERTY(Modes modes READ modes WRITE setModes)

public:
    // The "registered enum" row saves Last and expects the number 4 to come back, because an enum
    // type without stream operators is kept as its number.
    enum Mode { First = 0, Middle = 2, Last = 4 };
    Q_ENUM(Mode)
    enum ModeFlag { Left = 1, Right = 4 };
    Q_DECLARE_FLAGS(Modes, ModeFlag)
    Q_FLAG(Modes)

    Modes modes() const { return m_modes; }
    // The modes property goes through this READ/WRITE pair rather than MEMBER, so loading has to
    // write it through the setter.
    void setModes(Modes modes) { m_modes = modes; }
    // Compares the field and the private flags, which is all the state the gadget has; sameValue
    // relies on it for ModeGadget values.
    bool operator==(const ModeGadget &other) const { return mode == other.mode && m_modes == other.m_modes; }

    Mode mode = Middle;

private:
    // Private, so the property accessors are the only way the settings helpers can reach it.
    Modes m_modes = Left;
};
Q_DECLARE_METATYPE(ModeGadget)
Q_DECLARE_OPERATORS_FOR_FLAGS(ModeGadget::Modes)

struct CaseGadget
{
    // The class info value is "True" with a capital letter, and the "letter case" row expects
    // storesAsProperties to return false for it.
    Q_GADGET
    Q_CLASSINFO("storeAsProperties", "True")
};

// A QObject whose own class info turns storing by properties on; the two subclasses below test how
// base and own class info are combined.
class InfoBase : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("storeAsProperties", "true")
};

// Adds unrelated class info only, so with the ClassInfo flag the key is not found and the result
// is false, while AllInfo also looks at the base and finds "true".
class InfoDerived : public InfoBase
{
    Q_OBJECT
    Q_CLASSINFO("other", "x")
};

// Overrides the key with "false"; with AllInfo the test still expects true, because the base's
// entry comes first in the class-info index order and the first entry found decides.
class InfoOverride : public InfoBase
{
    Q_OBJECT
    Q_CLASSINFO("storeAsProperties", "false")
};

// The configuration value that the editors below are copied to and from.
struct EditorConfig
{
    // Its name, count and ratio match Editor's properties, while extra has no declared
    // counterpart, so it is copied only when dynamic properties are allowed.
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(double ratio MEMBER ratio)
    Q_PROPERTY(int extra MEMBER extra)

public:
    QString name;
    int count = 0;
    double ratio = 0.0;
    int extra = 0;
};

// A configuration whose names match properties of the editor below that a flag set can leave out:
// inherited ones and a read-only one.
struct ForeignConfig
{
    // objectName and baseValue match properties Editor inherits from QObject and EditorBase, and
    // readOnly matches an Editor property with no setter, so which of them get written depends on
    // the flags.
    Q_GADGET
    Q_PROPERTY(QString objectName MEMBER objectName)
    Q_PROPERTY(int baseValue MEMBER baseValue)
    Q_PROPERTY(int readOnly MEMBER readOnly)

public:
    // Each value differs from the editor's starting state, so a write shows up in the editor's
    // getters and in the change signals.
    QString objectName = QStringLiteral("renamed");
    int baseValue = 6;
    int readOnly = 8;
};

// A configuration whose one property cannot be written.
struct FixedConfig
{
    // The only property has no WRITE, so writeOnGadget on it fails and copyToGadget reports
    // nothing written even with ForceWrite.
    Q_GADGET
    Q_PROPERTY(int count READ count)

public:
    // Always returns 3, whatever is written.
    int count() const { return 3; }
};

// Declares baseValue as an inherited property of Editor, which flags without IncludeBase, or a
// first index at Editor's propertyOffset, leave out.
class EditorBase : public CObject
{
    Q_OBJECT
    Q_PROPERTY(int baseValue READ baseValue WRITE setBaseValue)

public:
    // Getter for the inherited baseValue property that ForeignConfig can write.
    int baseValue() const { return m_baseValue; }
    void setBaseValue(int value) { m_baseValue = value; }

private:
    // Starts at 0, which copyFromGadgetLeavesExcluded expects when the base properties are not
    // written.
    int m_baseValue = 0;
};

// An editor whose own properties are named like the configuration's, plus some that the
// property filters must tell apart.
class Editor : public EditorBase
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(int count READ count WRITE setCount)
    Q_PROPERTY(double ratio READ ratio WRITE setRatio)
    Q_PROPERTY(int readOnly READ count)
    Q_PROPERTY(int unstored READ count WRITE setCount STORED false)
    Q_PROPERTY(Mode mode READ mode WRITE setMode RESET resetMode)
    Q_PROPERTY(int constant READ count CONSTANT)
    Q_PROPERTY(int hidden READ count WRITE setCount DESIGNABLE false SCRIPTABLE false FINAL)
    Q_PROPERTY(bool user READ user WRITE setUser USER true)

public:
    // Used by the mode property, which is the only enum property and the only one with a RESET
    // function, so the "enum" and "resettable" rows both list just mode.
    enum Mode { First = 0, Second = 1 };
    Q_ENUM(Mode)

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // readOnly, unstored, constant and hidden all read through this getter, so changing count
    // changes what they report too.
    int count() const { return m_count; }
    // unstored and hidden write through this setter, so writing either of them changes count.
    void setCount(int count) { m_count = count; }
    double ratio() const { return m_ratio; }
    void setRatio(double ratio) { m_ratio = ratio; }
    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }
    // The RESET function of the mode property.
    void resetMode() { m_mode = First; }
    bool user() const { return m_user; }
    void setUser(bool user) { m_user = user; }

signals:
    // name is the only property with a NOTIFY signal, so the ClassNotifyProperties row expects
    // just name.
    void nameChanged();

private:
    // Backing fields of the declared properties; each starts empty, zero or false, and the tests
    // compare against these starting values.
    QString m_name;
    int m_count = 0;
    double m_ratio = 0.0;
    Mode m_mode = First;
    bool m_user = false;
};

namespace {

// Compares a value read back from an INI store, where plain numbers and booleans return
// as text, with the value that was saved.
bool sameValue(const QVariant &loaded, const QVariant &expected)
{
    // A saved list must come back as a QVariantList of the same length, with each element compared
    // recursively, because the elements may themselves have come back as text.
    if (expected.userType() == QMetaType::QVariantList) {
        const QVariantList a = loaded.toList();
        const QVariantList b = expected.toList();
        if (loaded.userType() != QMetaType::QVariantList || a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i) {
            if (!sameValue(a.at(i), b.at(i)))
                return false;
        }
        return true;
    }
    // A pair must keep its own type, and both halves are compared recursively.
    if (expected.userType() == qMetaTypeId<QPair<QVariant, QVariant>>()) {
        if (loaded.userType() != expected.userType())
            return false;
        const auto a = loaded.value<QPair<QVariant, QVariant>>();
        const auto b = expected.value<QPair<QVariant, QVariant>>();
        return sameValue(a.first, b.first) && sameValue(a.second, b.second);
    }
    // Both maps keep their entries sorted by key, so walking them side by side pairs the same
    // entries; sizes must match first, because only the first iterator's end is checked.
    if (expected.userType() == qMetaTypeId<QMap<QVariant, QVariant>>()) {
        if (loaded.userType() != expected.userType())
            return false;
        const auto a = loaded.value<QMap<QVariant, QVariant>>();
        const auto b = expected.value<QMap<QVariant, QVariant>>();
        if (a.size() != b.size())
            return false;
        for (auto i = a.cbegin(), j = b.cbegin(); i != a.cend(); ++i, ++j) {
            if (!sameValue(i.key(), j.key()) || !sameValue(i.value(), j.value()))
                return false;
        }
        return true;
    }
    // StoredGadget has no operator==, so its stored fields are compared here one by one, with
    // items compared as a list.
    if (expected.userType() == qMetaTypeId<StoredGadget>()) {
        if (loaded.userType() != expected.userType())
            return false;
        const StoredGadget a = loaded.value<StoredGadget>();
        const StoredGadget b = expected.value<StoredGadget>();
        return a.name == b.name && a.count == b.count && sameValue(a.items, b.items);
    }
    // ModeGadget has to come back as its own type, not as text, and then it is compared with its
    // operator==.
    if (expected.userType() == qMetaTypeId<ModeGadget>())
        return loaded.userType() == expected.userType() && loaded.value<ModeGadget>() == expected.value<ModeGadget>();
    // An invalid expected value, such as a map entry whose value is absent from the file, matches
    // only an invalid loaded one.
    if (!expected.isValid())
        return !loaded.isValid();
    // Plain values are converted to the expected type before comparing; for example the text "4"
    // read back from the file converts to the int 4 expected by the "registered enum" row, and
    // convert fails for text that cannot be parsed.
    QVariant converted = loaded;
    return converted.convert(expected.userType()) && converted == expected;
}

// Turns a loaded value into QDebug text for the failure message of QVERIFY2.
QByteArray describe(const QVariant &value)
{
    QString text;
    QDebug(&text) << value;
    return text.toUtf8();
}

// Builds the QPair<QVariant, QVariant> that the save code writes as first and second keys.
QVariant pair(const QVariant &first, const QVariant &second)
{
    return QVariant::fromValue(qMakePair(first, second));
}

// QMap keeps entries sorted by key, so {2, "b"}, {1, "a"} becomes 1 → "a", 2 → "b" whatever order
// they are given in; a duplicate key keeps its last value.
QVariant map(std::initializer_list<std::pair<QVariant, QVariant>> entries)
{
    QMap<QVariant, QVariant> result;
    for (const auto &entry : entries)
        result.insert(entry.first, entry.second);
    return QVariant::fromValue(result);
}

// Lists property names in the order metaProperties returned them, which the tests compare with an
// expected order.
QStringList names(const QList<QMetaProperty> &properties)
{
    QStringList result;
    for (const QMetaProperty &property : properties)
        result << QString::fromLatin1(property.name());
    return result;
}

} // namespace

class TstSettingsUtils : public QObject
{
    Q_OBJECT

private:
    // Replaced in init before each run, so each test and each data row writes to a fresh, empty
    // directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of store.ini inside m_dir; set in init.
    QString m_file;

    // Each call opens a new QSettings on the same file; the caller owns it, and changes reach the
    // file by the time it is destroyed.
    std::unique_ptr<QSettings> store() const { return std::make_unique<QSettings>(m_file, QSettings::IniFormat); }

private slots:
    void initTestCase();
    void init();

    void roundTrip_data();
    void roundTrip();
    void listShrinkLeavesOldEntries();
    void pairWrittenTwiceKeepsOnlyTheSecond();
    void mapEntriesInKeyOrder();
    void plainValueReplacesTree();
    void gadgetStartsFromDefaultConstructed();
    void objectPropertiesFromFirstIndex();
    void badStoredValues_data();
    void badStoredValues();

    void storesAsProperties_data();
    void storesAsProperties();
    void metaProperties_data();
    void metaProperties();
    void copyToGadget();
    void copyFromGadgetSignals();
    void copyFromGadgetDynamic();
    void copyFromGadgetLeavesExcluded_data();
    void copyFromGadgetLeavesExcluded();
    void copyWithoutStaticProp();
    void copyRejectsBadArguments();

    void typeTraitGadget();
    void accessorsWithoutVoranApplication();
};

void TstSettingsUtils::initTestCase()
{
    // Before anything here touches these types: only the library's static registration can
    // have made them known, and the reader depends on that in a fresh process.
    QVERIFY(QMetaType::type("QPair<QVariant,QVariant>") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("QMap<QVariant,QVariant>") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("CTypeTraitGadget") != QMetaType::UnknownType);

    // Stream operators let QSettings keep StreamValue and PlainGadget whole; the comparators let
    // QVariant == compare them in sameValue.
    qRegisterMetaTypeStreamOperators<StreamValue>("StreamValue");
    QMetaType::registerEqualsComparator<StreamValue>();
    qRegisterMetaTypeStreamOperators<PlainGadget>("PlainGadget");
    QMetaType::registerEqualsComparator<PlainGadget>();
    // These two go by properties, so they are only registered as meta-types, with no stream
    // operators.
    qRegisterMetaType<StoredGadget>("StoredGadget");
    qRegisterMetaType<ModeGadget>("ModeGadget");
}

void TstSettingsUtils::init()
{
    // The previous QTemporaryDir, if any, is destroyed here, so nothing written by an earlier row
    // can be read by the next one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("store.ini"));
}

// Each row gives the value saved under K, the value loadValue must return, the sorted keys
// expected under the group, and the metaTypeName text, which is empty for values kept as the one
// key K.
void TstSettingsUtils::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("typeName");

    const QStringList plain{QStringLiteral("K")};
    // Non-ASCII text has to come back unchanged through the INI file.
    QTest::newRow("string") << QVariant(QStringLiteral("текст")) << QVariant(QStringLiteral("текст")) << plain
                            << QString();
    QTest::newRow("bool") << QVariant(true) << QVariant(true) << plain << QString();
    QTest::newRow("rect") << QVariant(QRect(1, 2, 30, 40)) << QVariant(QRect(1, 2, 30, 40)) << plain << QString();
    QTest::newRow("size") << QVariant(QSize(5, 6)) << QVariant(QSize(5, 6)) << plain << QString();
    const QVariant stream = QVariant::fromValue(StreamValue{3, QStringLiteral("x")});
    QTest::newRow("stream type") << stream << stream << plain << QString();
    // a registered enum type has no stream operators: its number is kept
    QTest::newRow("registered enum") << QVariant::fromValue(ModeGadget::Last) << QVariant(4) << plain << QString();
    const QVariant gadget = QVariant::fromValue(PlainGadget{42});
    QTest::newRow("gadget without class info") << gadget << gadget << plain << QString();

    // List entries are numbered from 1, each under N/value, next to size and metaTypeName keys.
    const QVariant list = QVariantList{1, QStringLiteral("text")};
    QTest::newRow("list") << list << list << QStringList{"K/1/value", "K/2/value", "K/metaTypeName", "K/size"}
                          << "QVariantList";
    QTest::newRow("empty list") << QVariant(QVariantList()) << QVariant(QVariantList())
                                << QStringList{"K/metaTypeName", "K/size"} << "QVariantList";
    // A QStringList is written in the list form and so comes back as a QVariantList of strings.
    QTest::newRow("string list") << QVariant(QStringList{"a", "b"}) << QVariant(QVariantList{"a", "b"})
                                 << QStringList{"K/1/value", "K/2/value", "K/metaTypeName", "K/size"} << "QVariantList";
    // other sequential containers keep their elements, as a QVariantList
    const QStringList twoEntries{"K/1/value", "K/2/value", "K/metaTypeName", "K/size"};
    QTest::newRow("int list") << QVariant::fromValue(QList<int>{3, -4}) << QVariant(QVariantList{3, -4}) << twoEntries
                              << "QVariantList";
    QTest::newRow("string vector") << QVariant::fromValue(QVector<QString>{"a", "b"})
                                   << QVariant(QVariantList{"a", "b"}) << twoEntries << "QVariantList";
    // Elements that are byte arrays come back as QByteArray entries.
    QTest::newRow("byte array list") << QVariant::fromValue(QByteArrayList{"a", "b"})
                                     << QVariant(QVariantList{QByteArray("a"), QByteArray("b")}) << twoEntries
                                     << "QVariantList";
    QTest::newRow("rect list") << QVariant::fromValue(QList<QRect>{QRect(1, 2, 3, 4), QRect()})
                               << QVariant(QVariantList{QRect(1, 2, 3, 4), QRect()}) << twoEntries << "QVariantList";
    QTest::newRow("double vector") << QVariant::fromValue(QVector<double>{0.5, -2.25})
                                   << QVariant(QVariantList{0.5, -2.25}) << twoEntries << "QVariantList";
    const QVariant p = pair(1, QStringLiteral("x"));
    // A pair writes first and second beside metaTypeName, with no size key.
    QTest::newRow("pair") << p << p << QStringList{"K/first", "K/metaTypeName", "K/second"}
                          << "QPair<QVariant,QVariant>";
    // Entries are numbered in key order, so entry 1 holds key 1 even though key 2 was given first.
    const QVariant m = map({{2, QStringLiteral("b")}, {1, QStringLiteral("a")}});
    QTest::newRow("map") << m << m
                         << QStringList{"K/1/key", "K/1/value", "K/2/key", "K/2/value", "K/metaTypeName", "K/size"}
                         << "QMap<QVariant,QVariant>";
    // the store keeps these maps itself, whole
    const QVariant variantMap = QVariantMap{{"a", QStringLiteral("x")}, {"b", QRect(1, 1, 2, 2)}};
    QTest::newRow("variant map") << variantMap << variantMap << plain << QString();
    const QVariant variantHash = QVariantHash{{"a", QStringLiteral("x")}};
    QTest::newRow("variant hash") << variantHash << variantHash << plain << QString();
    // other maps, which the store could keep only through stream operators, take the map form
    const QStringList twoMapEntries{"K/1/key", "K/1/value", "K/2/key", "K/2/value", "K/metaTypeName", "K/size"};
    // QMap<QString, int> and QHash<int, QString> both come back as QMap<QVariant, QVariant>,
    // sorted by key, which is why the hash's 7 and 3 are expected as 3 then 7.
    QTest::newRow("string to int map") << QVariant::fromValue(QMap<QString, int>{{"b", 2}, {"a", -1}})
                                       << map({{QStringLiteral("a"), -1}, {QStringLiteral("b"), 2}}) << twoMapEntries
                                       << "QMap<QVariant,QVariant>";
    QTest::newRow("int to string hash") << QVariant::fromValue(QHash<int, QString>{{7, "x"}, {3, "y"}})
                                        << map({{3, QStringLiteral("y")}, {7, QStringLiteral("x")}}) << twoMapEntries
                                        << "QMap<QVariant,QVariant>";
    // The pair inside list entry 1 nests under K/1/value, and that pair's second half, a list,
    // nests again under K/1/value/second, while the plain QSize is the single key K/2/value.
    const QVariant nested = QVariantList{pair(QRect(0, 0, 2, 2), QVariantList{true}), QSize(1, 1)};
    QTest::newRow("nested") << nested << nested
                            << QStringList{"K/1/value/first",          "K/1/value/metaTypeName",
                                           "K/1/value/second/1/value", "K/1/value/second/metaTypeName",
                                           "K/1/value/second/size",    "K/2/value",
                                           "K/metaTypeName",           "K/size"}
                            << "QVariantList";
    // The expected keys show count, name and the items tree, but no alias key, because alias is
    // STORED false.
    StoredGadget stored;
    stored.name = QStringLiteral("n");
    stored.count = 3;
    stored.items = {QStringLiteral("i")};
    QTest::newRow("gadget by properties")
        << QVariant::fromValue(stored) << QVariant::fromValue(stored)
        << QStringList{"K/count", "K/items/1/value", "K/items/metaTypeName", "K/items/size", "K/metaTypeName", "K/name"}
        << "StoredGadget";
    ModeGadget modes;
    modes.mode = ModeGadget::Last;
    modes.setModes(ModeGadget::Left | ModeGadget::Right);
    QTest::newRow("gadget with enum and flags") << QVariant::fromValue(modes) << QVariant::fromValue(modes)
                                                << QStringList{"K/metaTypeName", "K/mode", "K/modes"} << "ModeGadget";
    // Zero values, First and no flags set, must also survive the round trip rather than be lost as
    // empty entries.
    ModeGadget zero;
    zero.mode = ModeGadget::First;
    zero.setModes({});
    QTest::newRow("gadget with zero enum and flags")
        << QVariant::fromValue(zero) << QVariant::fromValue(zero) << QStringList{"K/metaTypeName", "K/mode", "K/modes"}
        << "ModeGadget";
}

void TstSettingsUtils::roundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    QFETCH(QStringList, keys);
    QFETCH(QString, typeName);

    {
        // Writing inside a group checks that saveValue uses the current group and leaves it as it
        // found it.
        auto s = store();
        s->beginGroup(QStringLiteral("dialog"));
        saveValue(s.get(), QStringLiteral("K"), value);
        s->endGroup();
        QCOMPARE(s->group(), QString());
    }
    // The load reads from the store that freshStore returns for the written file and the test
    // directory, not from the QSettings that wrote it.
    auto s = freshStore(store().get(), m_dir->path());
    QVERIFY(s);
    s->beginGroup(QStringLiteral("dialog"));
    // allKeys is relative to the "dialog" group, so the expected keys begin with K.
    QStringList stored = s->allKeys();
    stored.sort();
    QCOMPARE(stored, keys);
    QCOMPARE(s->value(QStringLiteral("K/metaTypeName")).toString(), typeName);
    // The fallback "default" must not appear for any row, since every value was saved.
    const QVariant loaded = loadValue(s.get(), QStringLiteral("K"), QStringLiteral("default"));
    QVERIFY2(sameValue(loaded, expected), describe(loaded));
    // loadValue must also leave the caller's group in place.
    QCOMPARE(s->group(), QStringLiteral("dialog"));
}

void TstSettingsUtils::listShrinkLeavesOldEntries()
{
    {
        auto s = store();
        saveValue(s.get(), QStringLiteral("K"), QVariantList{1, QStringLiteral("two")});
        // The shorter list overwrites size and entry 1 but leaves the old entry 2 in the file, as
        // the next checks show.
        saveValue(s.get(), QStringLiteral("K"), QVariantList{QStringLiteral("one")});
    }
    auto s = store();
    QCOMPARE(s->value(QStringLiteral("K/size")).toInt(), 1);
    QCOMPARE(s->value(QStringLiteral("K/1/value")).toString(), QStringLiteral("one"));
    QCOMPARE(s->value(QStringLiteral("K/2/value")).toString(), QStringLiteral("two"));
    // Only the entries up to the stored size are read, so the leftover entry 2 does not come back.
    QVERIFY(sameValue(loadValue(s.get(), QStringLiteral("K")), QVariantList{QStringLiteral("one")}));
}

void TstSettingsUtils::pairWrittenTwiceKeepsOnlyTheSecond()
{
    {
        auto s = store();
        saveValue(s.get(), QStringLiteral("K"), pair(QVariantList{1, 2}, QStringLiteral("b")));
        // A stray key under K, next to the first pair's nested list tree under K/first.
        s->setValue(QStringLiteral("K/stray"), 1);
        saveValue(s.get(), QStringLiteral("K"), pair(QStringLiteral("a"), QStringLiteral("b")));
    }
    auto s = store();
    QStringList keys = s->allKeys();
    keys.sort();
    // After the second save only the second pair's keys remain: the stray key and the nested list
    // tree under K/first are gone.
    QCOMPARE(keys, (QStringList{"K/first", "K/metaTypeName", "K/second"}));
    QVERIFY(sameValue(loadValue(s.get(), QStringLiteral("K")), pair(QStringLiteral("a"), QStringLiteral("b"))));
}

void TstSettingsUtils::mapEntriesInKeyOrder()
{
    {
        auto s = store();
        saveValue(s.get(), QStringLiteral("K"), map({{2, QStringLiteral("b")}, {1, QStringLiteral("a")}}));
    }
    auto s = store();
    QCOMPARE(s->value(QStringLiteral("K/1/key")).toInt(), 1);
    QCOMPARE(s->value(QStringLiteral("K/1/value")).toString(), QStringLiteral("a"));
    QCOMPARE(s->value(QStringLiteral("K/2/key")).toInt(), 2);
    QCOMPARE(s->value(QStringLiteral("K/2/value")).toString(), QStringLiteral("b"));
    QCOMPARE(s->value(QStringLiteral("K/size")).toInt(), 2);
}

void TstSettingsUtils::plainValueReplacesTree()
{
    // the tree of the older value must not come back in place of the newer plain one
    {
        auto s = store();
        saveValue(s.get(), QStringLiteral("K"), QVariantList{1, 2});
        saveValue(s.get(), QStringLiteral("K"), QStringLiteral("plain"));
    }
    auto s = store();
    // The list's size, metaTypeName and entry keys are removed, leaving only the plain key K.
    QCOMPARE(s->allKeys(), QStringList{QStringLiteral("K")});
    QCOMPARE(loadValue(s.get(), QStringLiteral("K")), QVariant(QStringLiteral("plain")));
}

void TstSettingsUtils::gadgetStartsFromDefaultConstructed()
{
    {
        auto s = store();
        // Writes a StoredGadget by hand with only name set, leaving count absent from the file.
        s->setValue(QStringLiteral("K/metaTypeName"), QStringLiteral("StoredGadget"));
        s->setValue(QStringLiteral("K/name"), QStringLiteral("n"));
    }
    StoredGadget fallback;
    fallback.name = QStringLiteral("fallback");
    fallback.count = 99;
    auto s = store();
    // The fallback has count 99, but the loaded gadget must start from a default-constructed
    // StoredGadget, so a property missing from the file keeps the default.
    const QVariant loaded = loadValue(s.get(), QStringLiteral("K"), QVariant::fromValue(fallback));
    QCOMPARE(loaded.userType(), qMetaTypeId<StoredGadget>());
    QCOMPARE(loaded.value<StoredGadget>().name, QStringLiteral("n"));
    // 7 is StoredGadget's default count.
    QCOMPARE(loaded.value<StoredGadget>().count, 7);
}

void TstSettingsUtils::objectPropertiesFromFirstIndex()
{
    Editor editor;
    editor.setName(QStringLiteral("e"));
    editor.setCount(4);
    editor.setBaseValue(9);
    {
        auto s = store();
        // Starting at Editor's propertyOffset skips the inherited objectName and baseValue, even
        // though baseValue was set to 9.
        saveObjectProperties(s.get(), QStringLiteral("G"), &editor, &Editor::staticMetaObject,
                             Editor::staticMetaObject.propertyOffset());
        QCOMPARE(s->group(), QString());
    }
    auto s = store();
    s->beginGroup(QStringLiteral("G"));
    QStringList keys = s->allKeys();
    keys.sort();
    // unstored and inherited properties stay out
    QCOMPARE(keys,
             (QStringList{"constant", "count", "hidden", "metaTypeName", "mode", "name", "ratio", "readOnly", "user"}));
    // The metaTypeName key holds the class name taken from the meta-object.
    QCOMPARE(s->value(QStringLiteral("metaTypeName")).toString(), QStringLiteral("Editor"));
    QCOMPARE(s->value(QStringLiteral("count")).toInt(), 4);
}

void TstSettingsUtils::badStoredValues_data()
{
    // raw holds the keys and values written straight into the file, expected the value loadValue
    // must return with "default" as fallback, and warning a message that loading must produce,
    // empty if none.
    QTest::addColumn<QVariantMap>("raw");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QByteArray>("warning");

    const QVariant fallback(QStringLiteral("default"));
    // An unknown type name falls back to the plain value stored at K when there is one, and
    // otherwise to the caller's fallback.
    QTest::newRow("unknown type name, plain value")
        << QVariantMap{{"K", "plain"}, {"K/metaTypeName", "NoSuchType"}} << QVariant("plain") << QByteArray();
    QTest::newRow("unknown type name, no value")
        << QVariantMap{{"K/metaTypeName", "NoSuchType"}} << fallback << QByteArray();
    QTest::newRow("type name not text") << QVariantMap{{"K/metaTypeName", QRect(1, 1, 1, 1)}, {"K/size", 1}} << fallback
                                        << QByteArray();
    QTest::newRow("list without size") << QVariantMap{{"K/metaTypeName", "QVariantList"}, {"K/1/value", 1}} << fallback
                                       << QByteArray();
    QTest::newRow("pair without second") << QVariantMap{{"K/metaTypeName", "QPair<QVariant,QVariant>"}, {"K/first", 1}}
                                         << fallback << QByteArray();
    // A size that is not a number, or is negative, yields an empty list rather than the fallback.
    QTest::newRow("size not a number") << QVariantMap{{"K/metaTypeName", "QVariantList"}, {"K/size", "abc"}}
                                       << QVariant(QVariantList()) << QByteArray();
    QTest::newRow("negative size") << QVariantMap{{"K/metaTypeName", "QVariantList"}, {"K/size", -5}}
                                   << QVariant(QVariantList()) << QByteArray();
    // A size far beyond the entries in the file does not make loading walk every index: only
    // entries present are read, giving one element here.
    QTest::newRow("huge size") << QVariantMap{{"K/metaTypeName", "QVariantList"},
                                              {"K/size", 2147483647},
                                              {"K/1/value", "a"}}
                               << QVariant(QVariantList{"a"}) << QByteArray();
    // A map entry with a key but no value is kept with an invalid value.
    QTest::newRow("huge map size") << QVariantMap{{"K/metaTypeName", "QMap<QVariant,QVariant>"},
                                                  {"K/size", 2000000000},
                                                  {"K/1/key", "k"}}
                                   << map({{QStringLiteral("k"), QVariant()}}) << QByteArray();
    // the file names the entries as well as the size: only those present are read
    QTest::newRow("huge entry number") << QVariantMap{{"K/metaTypeName", "QVariantList"},
                                                      {"K/size", 2147483647},
                                                      {"K/2147483646/value", "a"}}
                                       << QVariant(QVariantList{"a"}) << QByteArray();
    QTest::newRow("huge map entry number") << QVariantMap{{"K/metaTypeName", "QMap<QVariant,QVariant>"},
                                                          {"K/size", 2147483647},
                                                          {"K/2147483646/key", "k"},
                                                          {"K/2147483646/value", "v"}}
                                           << map({{QStringLiteral("k"), QStringLiteral("v")}}) << QByteArray();
    // With size 20, entries 3, 10 and 19 are read in index order; 21 is beyond the size, "03" is
    // not how an entry number is written, and "x" is not a number, so those three are skipped.
    QTest::newRow("missing entries") << QVariantMap{{"K/metaTypeName", "QVariantList"},
                                                    {"K/size", 20},
                                                    {"K/3/value", "c"},
                                                    {"K/10/value", "j"},
                                                    {"K/19/value", "y"},
                                                    {"K/21/value", "beyond size"},
                                                    {"K/03/value", "not an entry name"},
                                                    {"K/x/value", "not a number"}}
                                     << QVariant(QVariantList{"c", "j", "y"}) << QByteArray();
    // Entry 2 has a key but no value, and entries 29 and 30 share the key "a"; 30 is within size
    // 30 and the later entry wins, so "a" maps to 2.
    QTest::newRow("missing map entries") << QVariantMap{{"K/metaTypeName", "QMap<QVariant,QVariant>"},
                                                        {"K/size", 30},
                                                        {"K/2/key", "b"},
                                                        {"K/29/key", "a"},
                                                        {"K/29/value", 1},
                                                        {"K/30/key", "a"},
                                                        {"K/30/value", 2}}
                                         << map({{QStringLiteral("a"), 2}, {QStringLiteral("b"), QVariant()}})
                                         << QByteArray();
    // Constructing a void QVariant makes Qt print this warning and yields an invalid value, so the
    // fallback is returned.
    QTest::newRow("void") << QVariantMap{{"K/metaTypeName", "void"}, {"K/size", 1}} << fallback
                          << QByteArray("Trying to create a QVariant instance of QMetaType::Void type, an invalid "
                                        "QVariant will be constructed instead");
    QTest::newRow("QVariant") << QVariantMap{{"K/metaTypeName", "QVariant"},
                                             {"K/size", 1},
                                             {"K/first", 1},
                                             {"K/second", 1}}
                              << fallback << QByteArray();
    QTest::newRow("object pointer") << QVariantMap{{"K/metaTypeName", "QObject*"}, {"K/size", 1}} << fallback
                                    << QByteArray();
    // A plain type such as int that is not in list, pair, map or gadget form makes loading return
    // the plain value at K, which comes back as the text "5".
    QTest::newRow("plain type") << QVariantMap{{"K", "5"}, {"K/metaTypeName", "int"}, {"K/size", 1}} << QVariant("5")
                                << QByteArray();
    // CTypeTraitGadget has no storeAsProperties class info, so its property keys are not read and
    // the fallback is returned.
    QTest::newRow("gadget without class info")
        << QVariantMap{{"K/metaTypeName", "CTypeTraitGadget"}, {"K/text", "t"}} << fallback << QByteArray();
    StoredGadget untouched;
    untouched.name = QStringLiteral("n");
    // "abc" cannot become an int, so count keeps the default 7 of the freshly constructed gadget
    // while name is still read.
    QTest::newRow("gadget with wrong property types")
        << QVariantMap{{"K/metaTypeName", "StoredGadget"}, {"K/name", "n"}, {"K/count", "abc"}}
        << QVariant::fromValue(untouched) << QByteArray();
    // a value the store cannot read is skipped, not written as an empty one
    QTest::newRow("gadget with an unreadable property")
        << QVariantMap{{"K/metaTypeName", "StoredGadget"}, {"K/name", "n"}, {"K/count", QVariant()}}
        << QVariant::fromValue(untouched) << QByteArray();
}

void TstSettingsUtils::badStoredValues()
{
    QFETCH(QVariantMap, raw);
    QFETCH(QVariant, expected);
    QFETCH(QByteArray, warning);
    // Marks the expected warning for QTest, so that it is matched against the messages printed
    // during the load.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
    {
        auto s = store();
        // Writes the keys exactly as given, bypassing saveValue, to build the malformed layouts
        // listed in the data function.
        for (auto it = raw.cbegin(); it != raw.cend(); ++it)
            s->setValue(it.key(), it.value());
    }
    auto s = freshStore(store().get(), m_dir->path());
    QVERIFY(s);
    const QVariant loaded = loadValue(s.get(), QStringLiteral("K"), QStringLiteral("default"));
    QVERIFY2(sameValue(loaded, expected), describe(loaded));
    // Loading from the root group must leave the store at the root.
    QCOMPARE(s->group(), QString());
}

void TstSettingsUtils::storesAsProperties_data()
{
    QTest::addColumn<const QMetaObject *>("metaObject");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<bool>("expected");

    // AllInfo looks at the class info of base classes as well, while ClassInfo looks only at the
    // class's own entries.
    const uint all = CObject::AllInfo;
    const uint own = CObject::ClassInfo;
    // A null meta-object gives false instead of being dereferenced.
    QTest::newRow("null") << static_cast<const QMetaObject *>(nullptr) << all << false;
    QTest::newRow("true") << &StoredGadget::staticMetaObject << all << true;
    QTest::newRow("letter case") << &CaseGadget::staticMetaObject << all << false;
    QTest::newRow("no class info") << &PlainGadget::staticMetaObject << all << false;
    QTest::newRow("base info, own class") << &InfoDerived::staticMetaObject << own << false;
    QTest::newRow("base info, all") << &InfoDerived::staticMetaObject << all << true;
    QTest::newRow("own info overrides base") << &InfoOverride::staticMetaObject << own << false;
    QTest::newRow("first info decides") << &InfoOverride::staticMetaObject << all << true;
}

void TstSettingsUtils::storesAsProperties()
{
    QFETCH(const QMetaObject *, metaObject);
    QFETCH(uint, flags);
    QFETCH(bool, expected);
    QCOMPARE(::storesAsProperties(metaObject, CObject::PropertyFlags(flags)), expected);
}

void TstSettingsUtils::metaProperties_data()
{
    QTest::addColumn<const QMetaObject *>("metaObject");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<QStringList>("expected");

    // Editor's own properties, in declaration order, are name, count, ratio, readOnly, unstored,
    // mode, constant, hidden and user, and each row lists the subset its flags select.
    const QMetaObject *editor = &Editor::staticMetaObject;
    // Without StaticProp no declared property is listed, even with IncludeBase.
    QTest::newRow("no StaticProp") << editor << uint(CObject::ReadableProp | CObject::IncludeBase) << QStringList();
    QTest::newRow("null") << static_cast<const QMetaObject *>(nullptr) << uint(CObject::ClassProperties)
                          << QStringList();
    QTest::newRow("own") << editor << uint(CObject::StaticProp)
                         << QStringList{"name", "count",    "ratio",  "readOnly", "unstored",
                                        "mode", "constant", "hidden", "user"};
    // Compared with the "own" row, ClassProperties leaves out readOnly and constant, which have no
    // setter, and unstored, which is STORED false.
    QTest::newRow("ClassProperties") << editor << uint(CObject::ClassProperties)
                                     << QStringList{"name", "count", "ratio", "mode", "hidden", "user"};
    QTest::newRow("ClassNotifyProperties") << editor << uint(CObject::ClassNotifyProperties) << QStringList{"name"};
    // StoredProperties adds the inherited objectName and baseValue, which come before Editor's own
    // properties.
    QTest::newRow("with base") << editor << uint(CObject::StoredProperties)
                               << QStringList{"objectName", "baseValue", "name",   "count",
                                              "ratio",      "mode",      "hidden", "user"};
    QTest::newRow("enum") << editor << uint(CObject::StaticProp | CObject::EnumOrFlagProp) << QStringList{"mode"};
    QTest::newRow("resettable") << editor << uint(CObject::StaticProp | CObject::ResettableProp) << QStringList{"mode"};
    QTest::newRow("constant") << editor << uint(CObject::StaticProp | CObject::ConstantProp) << QStringList{"constant"};
    QTest::newRow("final") << editor << uint(CObject::StaticProp | CObject::FinalProp) << QStringList{"hidden"};
    QTest::newRow("user") << editor << uint(CObject::StaticProp | CObject::UserProp) << QStringList{"user"};
    // Adding DesignableProp and ScriptableProp leaves out hidden, which is declared DESIGNABLE
    // false and SCRIPTABLE false.
    QTest::newRow("designable scriptable")
        << editor << uint(CObject::ClassProperties | CObject::DesignableProp | CObject::ScriptableProp)
        << QStringList{"name", "count", "ratio", "mode", "user"};
    // The same flags work on a gadget's meta-object, listing all four EditorConfig properties.
    QTest::newRow("gadget") << &EditorConfig::staticMetaObject << uint(CObject::ClassProperties)
                            << QStringList{"name", "count", "ratio", "extra"};
}

void TstSettingsUtils::metaProperties()
{
    QFETCH(const QMetaObject *, metaObject);
    QFETCH(uint, flags);
    QFETCH(QStringList, expected);
    QCOMPARE(names(::metaProperties(metaObject, CObject::PropertyFlags(flags))), expected);
}

void TstSettingsUtils::copyToGadget()
{
    Editor editor;
    editor.setName(QStringLiteral("panel"));
    editor.setCount(5);
    editor.setRatio(0.5);
    EditorConfig config;
    // extra has no counterpart on Editor, so this value must survive the copy.
    config.extra = 11;
    const CObject::PropertyFlags flags = CObject::ClassProperties;

    // Returns true because name, count and ratio differ and are written.
    QVERIFY(::copyToGadget(&editor, &Editor::staticMetaObject, &config, &EditorConfig::staticMetaObject, flags));
    QCOMPARE(config.name, QStringLiteral("panel"));
    QCOMPARE(config.count, 5);
    QCOMPARE(config.ratio, 0.5);
    QCOMPARE(config.extra, 11);

    // A second copy finds every value already equal and writes nothing, so it returns false;
    // ForceWrite makes it write and return true anyway.
    QVERIFY(!::copyToGadget(&editor, &Editor::staticMetaObject, &config, &EditorConfig::staticMetaObject, flags));
    QVERIFY(::copyToGadget(&editor, &Editor::staticMetaObject, &config, &EditorConfig::staticMetaObject,
                           flags | CObject::ForceWrite));

    // a dynamic property stands in for a missing declared one
    editor.setProperty("extra", 12);
    // Without DynamicProp the editor's dynamic extra is ignored, so nothing differs and the call
    // returns false.
    QVERIFY(!::copyToGadget(&editor, &Editor::staticMetaObject, &config, &EditorConfig::staticMetaObject, flags));
    QVERIFY(::copyToGadget(&editor, &Editor::staticMetaObject, &config, &EditorConfig::staticMetaObject,
                           flags | CObject::DynamicProp));
    QCOMPARE(config.extra, 12);

    // a write that the gadget refuses is not reported
    FixedConfig fixed;
    // The write is refused because FixedConfig's count has no setter, so the call returns false
    // even with ForceWrite.
    QVERIFY(!::copyToGadget(&editor, &Editor::staticMetaObject, &fixed, &FixedConfig::staticMetaObject,
                            CObject::StaticProp | CObject::ForceWrite));
}

void TstSettingsUtils::copyFromGadgetSignals()
{
    Editor editor;
    editor.setCount(5);
    QList<QByteArray> changedNames;
    connect(&editor, &CObject::propertyChanged, this,
            [&changedNames](const char *name, const QVariant &) { changedNames << QByteArray(name); });
    int changes = 0;
    // Counts the changed signal, which the checks below expect once for a call that writes
    // anything.
    connect(&editor, &CObject::changed, this, [&changes] { ++changes; });

    EditorConfig config;
    config.name = QStringLiteral("panel");
    config.count = 5;
    config.ratio = 2.5;
    const CObject::PropertyFlags flags = CObject::ClassProperties;

    // count is already 5, so only name and ratio change: one propertyChanged each, in declaration
    // order, and a single changed for the whole call.
    QVERIFY(::copyFromGadget(&editor, &Editor::staticMetaObject, &config, &EditorConfig::staticMetaObject, flags));
    QCOMPARE(changedNames, (QList<QByteArray>{"name", "ratio"}));
    QCOMPARE(changes, 1);
    QCOMPARE(editor.name(), QStringLiteral("panel"));
    QCOMPARE(editor.ratio(), 2.5);
    // extra is not declared on Editor and DynamicProp is not set, so no dynamic property is
    // created for it.
    QVERIFY(editor.dynamicPropertyNames().isEmpty());

    changedNames.clear();
    changes = 0;
    // With nothing left to change the call returns false and sends no signals.
    QVERIFY(!::copyFromGadget(&editor, &Editor::staticMetaObject, &config, &EditorConfig::staticMetaObject, flags));
    QVERIFY(changedNames.isEmpty());
    QCOMPARE(changes, 0);

    // ForceWrite writes and signals count too, though it is unchanged, and changed is still sent
    // only once.
    QVERIFY(::copyFromGadget(&editor, &Editor::staticMetaObject, &config, &EditorConfig::staticMetaObject,
                             flags | CObject::ForceWrite));
    QCOMPARE(changedNames, (QList<QByteArray>{"name", "count", "ratio"}));
    QCOMPARE(changes, 1);
}

void TstSettingsUtils::copyFromGadgetDynamic()
{
    Editor editor;
    QList<QByteArray> changedNames;
    connect(&editor, &CObject::propertyChanged, this,
            [&changedNames](const char *name, const QVariant &) { changedNames << QByteArray(name); });
    EditorConfig config;
    config.extra = 3;
    // DynamicProp lets extra, which Editor does not declare, be written as a dynamic property.
    const CObject::PropertyFlags flags = CObject::ClassProperties | CObject::DynamicProp;

    QVERIFY(::copyFromGadget(&editor, &Editor::staticMetaObject, &config, &EditorConfig::staticMetaObject, flags));
    QCOMPARE(editor.dynamicPropertyNames(), QList<QByteArray>{"extra"});
    QCOMPARE(editor.property("extra").toInt(), 3);
    QCOMPARE(changedNames, QList<QByteArray>{"extra"});

    changedNames.clear();
    // The dynamic property already holds 3, so a second copy writes nothing and returns false.
    QVERIFY(!::copyFromGadget(&editor, &Editor::staticMetaObject, &config, &EditorConfig::staticMetaObject, flags));
    config.extra = 4;
    // Changing the gadget's value makes the dynamic property differ again, so it is written and
    // signalled.
    QVERIFY(::copyFromGadget(&editor, &Editor::staticMetaObject, &config, &EditorConfig::staticMetaObject, flags));
    QCOMPARE(editor.property("extra").toInt(), 4);
    QCOMPARE(changedNames, QList<QByteArray>{"extra"});

    // a plain QObject takes the values too, without signals to send
    QObject plain;
    // A QObject with QObject's own meta-object takes the gadget's values as dynamic properties.
    QVERIFY(::copyFromGadget(&plain, &QObject::staticMetaObject, &config, &EditorConfig::staticMetaObject, flags));
    QCOMPARE(plain.property("count").toInt(), 0);
    QCOMPARE(plain.property("extra").toInt(), 4);
}

void TstSettingsUtils::copyFromGadgetLeavesExcluded_data()
{
    QTest::addColumn<uint>("flags");
    QTest::addColumn<QList<QByteArray>>("written");

    const CObject::PropertyFlags dynamic = CObject::DynamicProp;
    // Own properties only: the matching names are either inherited or read-only, so nothing is
    // written.
    QTest::newRow("own writable") << uint(CObject::ClassProperties | dynamic) << QList<QByteArray>();
    QTest::newRow("own, read-only among them")
        << uint(CObject::StaticProp | CObject::StoredProp | dynamic) << QList<QByteArray>();
    // Including base properties writes objectName and baseValue, in that order; readOnly is still
    // never written.
    QTest::newRow("with base") << uint(CObject::StoredProperties) << QList<QByteArray>{"objectName", "baseValue"};
    QTest::newRow("with base, read-only among them")
        << uint(CObject::StaticProp | CObject::IncludeBase | dynamic) << QList<QByteArray>{"objectName", "baseValue"};
}

void TstSettingsUtils::copyFromGadgetLeavesExcluded()
{
    QFETCH(uint, flags);
    QFETCH(QList<QByteArray>, written);

    Editor editor;
    editor.setObjectName(QStringLiteral("editor"));
    editor.setCount(2);
    QList<QByteArray> changedNames;
    connect(&editor, &CObject::propertyChanged, this,
            [&changedNames](const char *name, const QVariant &) { changedNames << QByteArray(name); });
    int changes = 0;
    connect(&editor, &CObject::changed, this, [&changes] { ++changes; });
    // Its objectName, baseValue and readOnly differ from the editor's state, so any write shows in
    // the checks below.
    const ForeignConfig config;
    const QMetaObject *e = &Editor::staticMetaObject;
    const QMetaObject *c = &ForeignConfig::staticMetaObject;

    // copyFromGadget returns true only when it wrote something, which here is exactly when the row
    // lists written names.
    QCOMPARE(::copyFromGadget(&editor, e, &config, c, CObject::PropertyFlags(flags)), !written.isEmpty());
    QCOMPARE(changedNames, written);
    QCOMPARE(changes, written.isEmpty() ? 0 : 1);
    const bool base = written.contains("objectName");
    QCOMPARE(editor.objectName(), base ? QStringLiteral("renamed") : QStringLiteral("editor"));
    // Both base values take the config's "renamed" and 6 only when base properties were included.
    QCOMPARE(editor.baseValue(), base ? 6 : 0);
    // readOnly has no setter, so its value 8 never reaches count, which it reads through.
    QCOMPARE(editor.count(), 2);
    // a declared name never becomes a dynamic property
    QVERIFY(editor.dynamicPropertyNames().isEmpty());

    // the copy settles: nothing left to write
    changedNames.clear();
    // With every selected value now equal, a second copy writes nothing.
    QVERIFY(!::copyFromGadget(&editor, e, &config, c, CObject::PropertyFlags(flags)));
    QVERIFY(changedNames.isEmpty());
}

void TstSettingsUtils::copyWithoutStaticProp()
{
    Editor editor;
    editor.setName(QStringLiteral("x"));
    editor.setProperty("extra", 1);
    EditorConfig config;
    // These flags lack StaticProp, so no declared property is selected, and even ForceWrite and
    // DynamicProp leave both copy directions with nothing to do.
    const CObject::PropertyFlags flags = CObject::DynamicProp | CObject::ReadableProp | CObject::ForceWrite;
    QVERIFY(!::copyToGadget(&editor, &Editor::staticMetaObject, &config, &EditorConfig::staticMetaObject, flags));
    QVERIFY(!::copyFromGadget(&editor, &Editor::staticMetaObject, &config, &EditorConfig::staticMetaObject, flags));
    QCOMPARE(config.name, QString());
    QCOMPARE(editor.name(), QStringLiteral("x"));
    // The editor keeps only the dynamic property it already had, and no other is added.
    QCOMPARE(editor.dynamicPropertyNames(), QList<QByteArray>{"extra"});
}

void TstSettingsUtils::copyRejectsBadArguments()
{
    Editor editor;
    EditorConfig config;
    config.name = QStringLiteral("x");
    // ForceWrite makes sure the false results below come from the rejected arguments, not from the
    // values already being equal.
    const CObject::PropertyFlags flags = CObject::ClassProperties | CObject::ForceWrite;
    const QMetaObject *e = &Editor::staticMetaObject;
    const QMetaObject *c = &EditorConfig::staticMetaObject;
    // Each of the four pointers is checked in both directions: any null one makes the call return
    // false.
    QVERIFY(!::copyToGadget(nullptr, e, &config, c, flags));
    QVERIFY(!::copyToGadget(&editor, nullptr, &config, c, flags));
    QVERIFY(!::copyToGadget(&editor, e, nullptr, c, flags));
    QVERIFY(!::copyToGadget(&editor, e, &config, nullptr, flags));
    QVERIFY(!::copyFromGadget(nullptr, e, &config, c, flags));
    QVERIFY(!::copyFromGadget(&editor, nullptr, &config, c, flags));
    QVERIFY(!::copyFromGadget(&editor, e, nullptr, c, flags));
    QVERIFY(!::copyFromGadget(&editor, e, &config, nullptr, flags));

    // a meta-object of another class than the object's would read foreign memory
    QObject plain;
    QVERIFY(!::copyToGadget(&plain, e, &config, c, flags));
    QVERIFY(!::copyFromGadget(&plain, e, &config, c, flags));
    // The refused copy left the config untouched.
    QCOMPARE(config.name, QStringLiteral("x"));
    {
        auto s = store();
        // Neither a meta-object from another class than the object's nor a null store may write
        // anything, so the file stays empty.
        saveObjectProperties(s.get(), QStringLiteral("G"), &plain, e, 0);
        saveObjectProperties(nullptr, QStringLiteral("G"), &editor, e, 0);
        QVERIFY(s->allKeys().isEmpty());
    }
}

void TstSettingsUtils::typeTraitGadget()
{
    const QMetaObject *meta = &CTypeTraitGadget::staticMetaObject;
    // CTypeTraitGadget's properties are text and value, in that order.
    QCOMPARE(names(::metaProperties(meta, CObject::ClassProperties)), (QStringList{"text", "value"}));
    CTypeTraitGadget gadget;
    // value starts at 0 in a default-constructed CTypeTraitGadget.
    QCOMPARE(gadget.value, 0);
    // A gadget has no inherited properties, so index 0 is text and index 1 is value, and both can
    // be written through the meta-property.
    QVERIFY(meta->property(0).writeOnGadget(&gadget, QStringLiteral("t")));
    QVERIFY(meta->property(1).writeOnGadget(&gadget, 5));
    QCOMPARE(gadget.text, QStringLiteral("t"));
    QCOMPARE(gadget.value, 5);
    // Checks that the type is registered with QMetaType as a gadget.
    QVERIFY(QMetaType::typeFlags(qMetaTypeId<CTypeTraitGadget>()) & QMetaType::IsGadget);
}

void TstSettingsUtils::accessorsWithoutVoranApplication()
{
    // With no CVoranApplication created in this test process, the static accessors return null.
    QVERIFY(!CVoranApplication::settings());
    QVERIFY(!CVoranApplication::fontZoomer());
    // Setting a null main window is accepted and leaves mainWindow returning null.
    CVoranApplication::setMainWindow(nullptr);
    QVERIFY(!CVoranApplication::mainWindow());
}

VR_TEST_MAIN_CORE(TstSettingsUtils)
#include "tst_settingsutils.moc"
