/*
 * Declares a QObject whose signals report the writes made by the meta-property utilities, together
 * with the flag set those utilities filter by.
 */
#pragma once

#include <QObject>
#include <QVariant>

// An object that announces the properties the meta-property utilities write into it;
// its flags select which properties those utilities copy.
class CObject : public QObject
{
    Q_OBJECT

public:
    // The low 24 bits name property attributes, each tested separately. The high byte picks the
    // property sources and the write behaviour. For example, StoredProperties is StaticProp |
    // DynamicProp | IncludeBase | StoredProp | WritableProp | ReadableProp.
    enum PropertyFlag : unsigned int {
        ReadableProp = 0x1,
        WritableProp = 0x2,
        ResettableProp = 0x4,
        EnumOrFlagProp = 0x8,
        ConstantProp = 0x400,
        FinalProp = 0x800,
        DesignableProp = 0x1000,
        ScriptableProp = 0x4000,
        StoredProp = 0x10000,
        UserProp = 0x100000,
        HasNotify = 0x400000,
        StaticProp = 0x10000000,
        DynamicProp = 0x20000000,
        IncludeBase = 0x40000000,
        ForceWrite = 0x80000000,
        QtFlagMask = 0xFFFFFF,
        VoranFlagMask = 0xFF000000,
        ClassEnumerators = 0,
        // AllEnumerators, AllInfo and IncludeBase share one bit, so each of them means "include
        // inherited".
        AllEnumerators = 0x40000000,
        ClassInfo = 0,
        AllInfo = 0x40000000,
        ClassProperties = 0x10010003,
        ClassNotifyProperties = 0x10410003,
        StoredProperties = 0x70010003
    };
    Q_DECLARE_FLAGS(PropertyFlags, PropertyFlag)
    Q_FLAG(PropertyFlags)

    explicit CObject(QObject *parent = nullptr);

signals:
    void propertyChanged(const char *name, QVariant value);
    void changed();
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CObject::PropertyFlags)
