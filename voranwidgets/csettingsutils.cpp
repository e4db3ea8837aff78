/*
 * Writes QVariant values into a QSettings store and reads them back, recursing through nested
 * values. saveValue picks a shape by the value's type: a gadget goes property by property, a pair
 * into first and second keys, a sequence or map into a numbered array of entries, and anything
 * else into one plain setting. Each tree carries a metaTypeName key, and loadValue reads that name
 * first to pick the reader that rebuilds the value; without a registered name it falls back to the
 * plain setting or the default. The readers call loadValue again for each element, so trees nest
 * to any depth.
 */
#include "csettingsutils.h"

#include "cmetautils.h"

#include <QAssociativeIterable>
#include <QDataStream>
#include <QMetaProperty>
#include <QSettings>
#include <QVector>

#include <algorithm>

namespace {

// The pair and map shapes; loadValue finds them by the names written into metaTypeName, which are
// the names these types register under.
typedef QPair<QVariant, QVariant> VariantPair;
typedef QMap<QVariant, QVariant> VariantMap;

// The reader finds the container types by name; a fresh process must know them before the
// first one is read, not only after the first one was written.
void registerContainerTypes()
{
    qRegisterMetaType<VariantPair>();
    qRegisterMetaType<VariantMap>();
}

// The numbers of the entries present that "size" covers, in order. A damaged file controls the
// size and the entry numbers alike, so the work follows the groups that exist, not either number.
// Call inside beginReadArray.
QVector<int> presentEntries(QSettings *settings, int size)
{
    QVector<int> numbers;
    const QStringList groups = settings->childGroups();
    // With size 3 and groups "1", "03", "4" and "x", only 1 is kept: "03" is not the plain
    // spelling of 3, 4 lies beyond the size and "x" is no number.
    for (const QString &group : groups) {
        bool ok = false;
        const int number = group.toInt(&ok);
        // setArrayIndex reaches an entry only by its plain decimal name
        if (ok && number >= 1 && number <= size && group == QString::number(number))
            numbers.append(number);
    }
    // The store's group order need not be numeric ("10" may come before "2"), so the numbers are
    // sorted to keep the saved element order.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// QSettings keeps a plain value of a type of its own or one with stream operators; anything else
// it would store empty.
bool storesPlain(const QVariant &value)
{
    // QMetaType::save returns false when the type has no stream operator, the case QSettings would
    // store empty; the probe bytes are thrown away.
    QByteArray probe;
    QDataStream stream(&probe, QIODevice::WriteOnly);
    return QMetaType::save(stream, value.userType(), value.constData());
}

// a QJsonObject, say, converts to a QVariantMap without being an iterable container
bool isAssociative(const QVariant &value)
{
    return QMetaType::hasRegisteredConverterFunction(value.userType(),
                                                     qMetaTypeId<QtMetaTypePrivate::QAssociativeIterableImpl>());
}

// When a key is walked twice, as from a multi-hash, insert keeps the last value.
VariantMap associativeEntries(const QVariant &value)
{
    VariantMap map;
    const QAssociativeIterable entries = value.value<QAssociativeIterable>();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(registerContainerTypes)

void saveValue(QSettings *settings, const QString &key, const QVariant &value)
{
    if (!settings)
        return;
    const int type = value.userType();
    // A gadget that storesAsProperties turns down falls through to the plain setting below.
    if (QMetaType::typeFlags(type) & QMetaType::IsGadget) {
        const QMetaObject *metaObject = QMetaType::metaObjectForType(type);
        if (storesAsProperties(metaObject, CObject::AllInfo)) {
            // propertyOffset skips properties declared by base classes, so only the gadget's own
            // ones are written.
            saveGadget(settings, key, value.constData(), metaObject, metaObject->propertyOffset());
            return;
        }
    } else if (value.canConvert<VariantPair>()) {
        savePair(settings, key, qvariant_cast<VariantPair>(value));
        return;
    } else if (value.canConvert(QMetaType::QVariantList)) {
        // toList() is empty for every sequence but a QVariantList or QStringList
        saveList(settings, key, qvariant_cast<QVariantList>(value));
        return;
    } else if (value.canConvert<VariantMap>()) {
        saveMap(settings, key, qvariant_cast<VariantMap>(value));
        return;
    } else if (isAssociative(value) && !storesPlain(value)) {
        saveMap(settings, key, associativeEntries(value));
        return;
    }
    // a tree left by an earlier value would shadow the plain one when read back
    if (!key.isEmpty() && settings->contains(key + QLatin1Char('/') + QStringLiteral("metaTypeName")))
        settings->remove(key);
    // a registered enum type has no stream operators, so QSettings would keep it empty: keep the
    // number, as for an enum that is not registered
    if (QMetaType::typeFlags(type) & QMetaType::IsEnumeration)
        settings->setValue(key, value.toLongLong());
    else
        settings->setValue(key, value);
}

QVariant loadValue(QSettings *settings, const QString &key, const QVariant &defaultValue)
{
    if (!settings)
        return defaultValue;
    // Peeks inside the key's group for the marks a tree leaves, then leaves it again, so the plain
    // reads on the fallback paths address the key itself.
    if (!key.isEmpty())
        settings->beginGroup(key);
    // The size key that an array write leaves behind tells a list or map from a gadget or pair of
    // the same name.
    const bool hasSize = settings->contains(QStringLiteral("size"));
    const QStringList groups = settings->childGroups();
    // an element saved as a tree is a group, not a key
    const bool hasPair = (settings->contains(QStringLiteral("first")) || groups.contains(QStringLiteral("first"))) &&
                         (settings->contains(QStringLiteral("second")) || groups.contains(QStringLiteral("second")));
    const QByteArray typeName = settings->value(QStringLiteral("metaTypeName"), QVariant()).toByteArray();
    if (!key.isEmpty())
        settings->endGroup();

    // QMetaType::type gives 0 for a name this process never registered, so such a tree is read as
    // a plain setting under the key.
    const int id = typeName.isEmpty() ? QMetaType::UnknownType : QMetaType::type(typeName.constData());
    if (id <= 0)
        return settings->value(key, defaultValue);

    if (QMetaType::typeFlags(id) & QMetaType::IsGadget) {
        const QMetaObject *metaObject = QMetaType::metaObjectForType(id);
        if (!storesAsProperties(metaObject, CObject::AllInfo))
            return settings->value(key, defaultValue);
        // Starts from a default-constructed gadget and passes each property's current value as the
        // fallback, so a property absent from the store keeps its default.
        QVariant v(id, nullptr);
        if (!key.isEmpty())
            settings->beginGroup(key);
        for (int i = metaObject->propertyOffset(); i < metaObject->propertyCount(); ++i) {
            const QMetaProperty property = metaObject->property(i);
            if (!property.isStored())
                continue;
            QVariant p = property.readOnGadget(v.constData());
            p = loadValue(settings, QString::fromLatin1(property.name()), p);
            if (isLoadedValue(property, p))
                property.writeOnGadget(v.data(), toPropertyType(property, p));
        }
        if (!key.isEmpty())
            settings->endGroup();
        return v;
    }

    const QVariant tmp(id, nullptr);
    // The store's marks and the named type must agree: a QVariantList name over a group without
    // size falls through to the plain read.
    if (hasPair && tmp.canConvert<VariantPair>())
        return QVariant::fromValue(readPair(settings, key));
    if (hasSize && tmp.canConvert(QMetaType::QVariantList))
        return readList(settings, key);
    if (hasSize && tmp.canConvert<VariantMap>())
        return QVariant::fromValue(readMap(settings, key));
    return settings->value(key, defaultValue);
}

void savePair(QSettings *settings, const QString &key, const QPair<QVariant, QVariant> &pair)
{
    if (!settings)
        return;
    settings->beginGroup(key);
    // Clears the whole group first, so keys of an earlier value at this key, such as an old
    // array's size and entries, cannot remain beside first and second.
    settings->remove(QString());
    settings->setValue(QStringLiteral("metaTypeName"), QStringLiteral("QPair<QVariant,QVariant>"));
    saveValue(settings, QStringLiteral("first"), pair.first);
    saveValue(settings, QStringLiteral("second"), pair.second);
    settings->endGroup();
}

void saveList(QSettings *settings, const QString &key, const QVariantList &list)
{
    if (!settings)
        return;
    // Without a size argument, endArray writes size as the highest index set plus one: three
    // elements give size 3.
    settings->beginWriteArray(key);
    // No index is set yet, so metaTypeName goes into the array group itself, beside size.
    settings->setValue(QStringLiteral("metaTypeName"), QStringLiteral("QVariantList"));
    for (int i = 0; i < list.size(); ++i) {
        settings->setArrayIndex(i);
        // Clears the entry's group (index 0 is group "1") so keys of an earlier element there
        // cannot mix in; entries past the new size stay in the store, beyond size, where the
        // readers skip them.
        settings->remove(QString());
        saveValue(settings, QStringLiteral("value"), list.at(i));
    }
    settings->endArray();
}

void saveMap(QSettings *settings, const QString &key, const QMap<QVariant, QVariant> &map)
{
    if (!settings)
        return;
    settings->beginWriteArray(key);
    settings->setValue(QStringLiteral("metaTypeName"), QStringLiteral("QMap<QVariant,QVariant>"));
    int i = 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it, ++i) {
        settings->setArrayIndex(i);
        settings->remove(QString());
        saveValue(settings, QStringLiteral("key"), it.key());
        saveValue(settings, QStringLiteral("value"), it.value());
    }
    settings->endArray();
}

QPair<QVariant, QVariant> readPair(QSettings *settings, const QString &key)
{
    VariantPair pair;
    if (!settings)
        return pair;
    settings->beginGroup(key);
    pair.first = loadValue(settings, QStringLiteral("first"), QVariant());
    pair.second = loadValue(settings, QStringLiteral("second"), QVariant());
    settings->endGroup();
    return pair;
}

QVariantList readList(QSettings *settings, const QString &key)
{
    QVariantList list;
    if (!settings)
        return list;
    // presentEntries turns the stored size into the entry numbers actually present, one-based like
    // the group names, hence number - 1; size 3 with groups "1" and "3" gives a two-element list.
    const QVector<int> entries = presentEntries(settings, settings->beginReadArray(key));
    for (const int number : entries) {
        settings->setArrayIndex(number - 1);
        list.append(loadValue(settings, QStringLiteral("value"), QVariant()));
    }
    settings->endArray();
    return list;
}

QMap<QVariant, QVariant> readMap(QSettings *settings, const QString &key)
{
    VariantMap map;
    if (!settings)
        return map;
    const QVector<int> entries = presentEntries(settings, settings->beginReadArray(key));
    for (const int number : entries) {
        settings->setArrayIndex(number - 1);
        // Two entries with equal keys collapse into one, the later entry's value kept.
        const QVariant k = loadValue(settings, QStringLiteral("key"), QVariant());
        const QVariant v = loadValue(settings, QStringLiteral("value"), QVariant());
        map.insert(k, v);
    }
    settings->endArray();
    return map;
}

void saveGadget(QSettings *settings, const QString &group, const void *gadget, const QMetaObject *metaObject,
                int firstIndex)
{
    if (!settings || !gadget || !metaObject)
        return;
    // An empty group writes into the current group itself, as loadValue's gadget branch reads it
    // for an empty key.
    if (!group.isEmpty())
        settings->beginGroup(group);
    settings->setValue(QStringLiteral("metaTypeName"), QString::fromLatin1(metaObject->className()));
    for (int i = qMax(0, firstIndex); i < metaObject->propertyCount(); ++i) {
        const QMetaProperty property = metaObject->property(i);
        if (property.isStored())
            saveValue(settings, QString::fromLatin1(property.name()), property.readOnGadget(gadget));
    }
    if (!group.isEmpty())
        settings->endGroup();
}

void saveObjectProperties(QSettings *settings, const QString &group, QObject *object, const QMetaObject *metaObject,
                          int firstIndex)
{
    // The object must be of metaObject's class or derive from it, since the property indices are
    // taken from metaObject.
    if (!settings || !object || !metaObject || !object->metaObject()->inherits(metaObject))
        return;
    if (!group.isEmpty())
        settings->beginGroup(group);
    settings->setValue(QStringLiteral("metaTypeName"), QString::fromLatin1(metaObject->className()));
    for (int i = qMax(0, firstIndex); i < metaObject->propertyCount(); ++i) {
        const QMetaProperty property = metaObject->property(i);
        // isStored(object) may call a STORED function on the object, so whether a property is
        // written can differ from object to object.
        if (property.isStored(object))
            saveValue(settings, QString::fromLatin1(property.name()), property.read(object));
    }
    if (!group.isEmpty())
        settings->endGroup();
}

QVariant toPropertyType(const QMetaProperty &property, const QVariant &value)
{
    const int type = property.userType();
    if (!value.isValid() || type == QMetaType::QVariant || value.userType() == type)
        return value;
    QVariant converted = value;
    if (property.isEnumType()) {
        // every enum or flag property takes an int; a text that is no number may still name enumerators
        return converted.convert(QMetaType::Int) ? converted : value;
    }
    // A failed convert leaves the copy emptied, so the original is returned instead: the text
    // "abc" for an int property stays "abc".
    return converted.convert(type) ? converted : value;
}

bool isLoadedValue(const QMetaProperty &property, const QVariant &value)
{
    return value.isValid() || property.userType() == QMetaType::QVariant;
}
