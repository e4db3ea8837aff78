#pragma once

#include <QMap>
#include <QPair>
#include <QVariant>

class QMetaProperty;
class QObject;
class QSettings;
struct QMetaObject;

// Settings persistence: QVariant values kept in a QSettings store either as one plain
// setting or as a key tree marked by "metaTypeName" (gadgets by properties, pairs,
// lists and maps element by element). All work relative to the store's current group.

void saveValue(QSettings *settings, const QString &key, const QVariant &value);
QVariant loadValue(QSettings *settings, const QString &key, const QVariant &defaultValue = QVariant());

void savePair(QSettings *settings, const QString &key, const QPair<QVariant, QVariant> &pair);
void saveList(QSettings *settings, const QString &key, const QVariantList &list);
void saveMap(QSettings *settings, const QString &key, const QMap<QVariant, QVariant> &map);
QPair<QVariant, QVariant> readPair(QSettings *settings, const QString &key);
QVariantList readList(QSettings *settings, const QString &key);
QMap<QVariant, QVariant> readMap(QSettings *settings, const QString &key);

void saveGadget(QSettings *settings, const QString &group, const void *gadget, const QMetaObject *metaObject,
                int firstIndex);
void saveObjectProperties(QSettings *settings, const QString &group, QObject *object, const QMetaObject *metaObject,
                          int firstIndex);

// The value in the property's type, ready to be written: a fresh store gives numbers back as text,
// which a write to an enum or flag property would take for enumerator names.
QVariant toPropertyType(const QMetaProperty &property, const QVariant &value);
// False for a loaded value that the store could not read (it gives an invalid one): written, it would reset the
// property to an empty value. A QVariant property takes it as it stands.
bool isLoadedValue(const QMetaProperty &property, const QVariant &value);
