/*
 * Keeps a dialog's window geometry, and the properties declared by its own class, in a settings
 * store: the one set on the dialog, or else the application's. Geometry lives under a group named
 * after the object name and is skipped for an unnamed dialog. Properties use that group, or the
 * top level when the name is empty. On closing, done stores the geometry and then either saves the
 * properties (on accept, or on any result with SaveOnReject) or reloads them on reject with
 * RestoreOnReject. saveOnNotify, connected to a property's notify signal, writes that one property
 * at once.
 */
#include "cdialog.h"

#include "csettings.h"
#include "csettingsutils.h"
#include "cvoranapplication.h"
#include "widgetgeometry.h"

#include <QMetaProperty>

CDialog::CDialog(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

CDialog::~CDialog() = default;

void CDialog::setSaveOptions(SaveOptions options)
{
    m_saveOptions = options;
}

void CDialog::setSettings(QSettings *settings)
{
    m_settings = settings;
}

QSettings *CDialog::settings() const
{
    if (m_settings)
        return m_settings;
    // m_settings is a QPointer, so a store deleted elsewhere falls back to the application's one.
    return CVoranApplication::settings();
}

void CDialog::loadGeometry()
{
    if (objectName().isEmpty())
        return;
    QSettings *s = settings();
    if (!s)
        return;
    s->beginGroup(objectName());
    // an unusable value leaves the geometry as it is
    restoreWholeGeometry(this, s->value(QStringLiteral("geometry")).toByteArray());
    s->endGroup();
}

void CDialog::storeGeometry()
{
    if (objectName().isEmpty())
        return;
    QSettings *s = settings();
    if (!s)
        return;
    s->beginGroup(objectName());
    s->setValue(QStringLiteral("geometry"), saveGeometry());
    s->endGroup();
}

void CDialog::loadProperties()
{
    QSettings *s = settings();
    if (!s)
        return;
    const QString group = objectName();
    const QMetaObject *m = metaObject();
    if (!group.isEmpty())
        s->beginGroup(group);
    // Starting at propertyOffset loads only the properties declared by the concrete class, not
    // those of QDialog or QWidget.
    for (int i = m->propertyOffset(); i < m->propertyCount(); ++i) {
        const QMetaProperty property = m->property(i);
        if (!property.isStored(this))
            continue;
        const QVariant v = loadValue(s, QString::fromLatin1(property.name()), property.read(this));
        if (isLoadedValue(property, v))
            property.write(this, toPropertyType(property, v));
    }
    if (!group.isEmpty())
        s->endGroup();
}

void CDialog::done(int result)
{
    if (m_saveOptions.testFlag(SaveGeometry))
        storeGeometry();
    if (m_saveOptions.testFlag(SaveProperties)) {
        // With SaveProperties | RestoreOnReject, rejecting reloads the stored values and so
        // discards the user's edits, while accepting saves them.
        if (m_saveOptions.testFlag(SaveOnReject) || result == QDialog::Accepted) {
            const QMetaObject *m = metaObject();
            saveObjectProperties(settings(), objectName(), this, m, m->propertyOffset());
        } else if (m_saveOptions.testFlag(RestoreOnReject)) {
            loadProperties();
        }
    }
    QDialog::done(result);
}

void CDialog::done()
{
    // Closes with whatever result was last set on the dialog.
    done(result());
}

void CDialog::saveOnNotify()
{
    // This only works when invoked through a signal. A direct call has no sender signal and does
    // nothing.
    const int signal = senderSignalIndex();
    if (signal < 0)
        return;
    const QMetaObject *m = metaObject();
    // All properties are scanned, inherited ones included, so a signal that notifies several
    // properties saves each of them.
    for (int i = m->propertyCount() - 1; i >= 0; --i) {
        const QMetaProperty property = m->property(i);
        if (property.notifySignalIndex() != signal || !property.isReadable())
            continue;
        QSettings *s = settings();
        if (!s)
            return;
        const bool grouped = !objectName().isEmpty();
        if (grouped)
            s->beginGroup(objectName());
        saveValue(s, QString::fromLatin1(property.name()), property.read(this));
        if (grouped)
            s->endGroup();
    }
}
