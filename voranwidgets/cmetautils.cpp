/*
 * Lists a meta-object's properties filtered by CObject flags, and copies values by property name
 * between a QObject and a gadget. metaProperties lists nothing without StaticProp, treats each
 * other set flag as a requirement, and adds inherited properties when IncludeBase is set.
 * copyToGadget fills gadget properties from the object's declared properties first and its dynamic
 * ones otherwise. copyFromGadget works the other way round; when the target is a CObject, it emits
 * propertyChanged for each write and changed once at the end. Both return whether any write
 * happened.
 */
#include "cmetautils.h"

#include <QMetaClassInfo>
#include <QMetaObject>

namespace {

QList<QByteArray> dynamicNames(const QObject *object, CObject::PropertyFlags flags)
{
    // Dynamic names only take part when DynamicProp is set. Otherwise the list is empty and no
    // dynamic property can match.
    return flags.testFlag(CObject::DynamicProp) ? object->dynamicPropertyNames() : QList<QByteArray>();
}

// reading an object through a meta-object of another class would read foreign memory
bool describes(const QMetaObject *objectMeta, const QObject *object)
{
    // True when the object's class is objectMeta's class or derives from it.
    return object->metaObject()->inherits(objectMeta);
}

} // namespace

bool storesAsProperties(const QMetaObject *metaObject, CObject::PropertyFlags flags)
{
    if (!metaObject)
        return false;
    // AllInfo shares its bit with IncludeBase. When it is set, inherited class infos are searched
    // as well; otherwise only the class's own ones are.
    const int first = flags.testFlag(CObject::AllInfo) ? 0 : qMax(0, metaObject->classInfoOffset());
    for (int i = first; i < metaObject->classInfoCount(); ++i) {
        const QMetaClassInfo info = metaObject->classInfo(i);
        // The lowest matching index wins, which with AllInfo is the most basic class's entry. Any
        // value other than exactly "true" gives false.
        if (qstrcmp(info.name(), "storeAsProperties") == 0)
            return qstrcmp(info.value(), "true") == 0;
    }
    return false;
}

QList<QMetaProperty> metaProperties(const QMetaObject *metaObject, CObject::PropertyFlags flags)
{
    QList<QMetaProperty> result;
    // Without StaticProp the list is empty; for example, DynamicProp alone lists nothing.
    if (!metaObject || !flags.testFlag(CObject::StaticProp))
        return result;
    const int first = flags.testFlag(CObject::IncludeBase) ? 0 : qMax(0, metaObject->propertyOffset());
    for (int i = first; i < metaObject->propertyCount(); ++i) {
        const QMetaProperty p = metaObject->property(i);
        // Unset flags filter nothing. For example, ClassProperties keeps the class's own readable,
        // writable, stored properties.
        if ((flags.testFlag(CObject::ReadableProp) && !p.isReadable()) ||
            (flags.testFlag(CObject::WritableProp) && !p.isWritable()) ||
            (flags.testFlag(CObject::EnumOrFlagProp) && !p.isEnumType()) ||
            (flags.testFlag(CObject::DesignableProp) && !p.isDesignable()) ||
            (flags.testFlag(CObject::ResettableProp) && !p.isResettable()) ||
            (flags.testFlag(CObject::ScriptableProp) && !p.isScriptable()) ||
            (flags.testFlag(CObject::HasNotify) && !p.hasNotifySignal()) ||
            (flags.testFlag(CObject::ConstantProp) && !p.isConstant()) ||
            (flags.testFlag(CObject::StoredProp) && !p.isStored()) ||
            (flags.testFlag(CObject::FinalProp) && !p.isFinal()) || (flags.testFlag(CObject::UserProp) && !p.isUser()))
            continue;
        result.append(p);
    }
    return result;
}

bool copyToGadget(QObject *object, const QMetaObject *objectMeta, void *gadget, const QMetaObject *gadgetMeta,
                  CObject::PropertyFlags flags)
{
    if (!object || !objectMeta || !gadget || !gadgetMeta || !describes(objectMeta, object))
        return false;
    const QList<QMetaProperty> gadgetProperties = metaProperties(gadgetMeta, flags);
    const QList<QMetaProperty> objectProperties = metaProperties(objectMeta, flags);
    const QList<QByteArray> names = dynamicNames(object, flags);
    const bool force = flags.testFlag(CObject::ForceWrite);
    bool written = false;
    for (const QMetaProperty &g : gadgetProperties) {
        const char *name = g.name();
        bool matched = false;
        for (const QMetaProperty &o : objectProperties) {
            if (qstrcmp(o.name(), name) != 0)
                continue;
            matched = true;
            const QVariant v = o.read(object);
            // A write happens only when forced or when the value differs, and a write the gadget
            // refuses does not count.
            if ((force || g.readOnGadget(gadget) != v) && g.writeOnGadget(gadget, v))
                written = true;
        }
        // A declared match takes precedence over a dynamic property of the same name.
        if (matched)
            continue;
        for (const QByteArray &dynamicName : names) {
            if (dynamicName != name)
                continue;
            const QVariant v = object->property(dynamicName.constData());
            if ((force || g.readOnGadget(gadget) != v) && g.writeOnGadget(gadget, v))
                written = true;
        }
    }
    return written;
}

bool copyFromGadget(QObject *object, const QMetaObject *objectMeta, const void *gadget, const QMetaObject *gadgetMeta,
                    CObject::PropertyFlags flags)
{
    if (!object || !objectMeta || !gadget || !gadgetMeta || !describes(objectMeta, object))
        return false;
    // A target that is not a CObject is written without any signals.
    CObject *announcer = qobject_cast<CObject *>(object);
    const QList<QMetaProperty> gadgetProperties = metaProperties(gadgetMeta, flags);
    const QList<QMetaProperty> objectProperties = metaProperties(objectMeta, flags);
    const QList<QByteArray> names = dynamicNames(object, flags);
    const bool force = flags.testFlag(CObject::ForceWrite);
    bool written = false;
    for (const QMetaProperty &g : gadgetProperties) {
        const char *name = g.name();
        const QVariant v = g.readOnGadget(gadget);
        bool matched = false;
        for (const QMetaProperty &o : objectProperties) {
            if (qstrcmp(o.name(), name) != 0)
                continue;
            matched = true;
            // a write the property refuses is no change to report
            if ((force || o.read(object) != v) && o.write(object, v)) {
                written = true;
                if (announcer)
                    emit announcer->propertyChanged(o.name(), v);
            }
        }
        // Without DynamicProp, dynamic properties are neither matched nor created.
        if (matched || !flags.testFlag(CObject::DynamicProp))
            continue;
        for (const QByteArray &dynamicName : names) {
            if (dynamicName != name)
                continue;
            matched = true;
            if (force || object->property(dynamicName.constData()) != v) {
                object->setProperty(dynamicName.constData(), v);
                written = true;
                if (announcer)
                    emit announcer->propertyChanged(dynamicName.constData(), v);
            }
        }
        // a declared property that the flags left out is not for a dynamic one to replace
        if (!matched && object->metaObject()->indexOfProperty(name) < 0) {
            // A gadget property the object lacks becomes a new dynamic property on the object.
            object->setProperty(name, v);
            written = true;
            if (announcer)
                emit announcer->propertyChanged(name, v);
        }
    }
    // changed is emitted once, after all the individual propertyChanged signals.
    if (announcer && written)
        emit announcer->changed();
    return written;
}
