/*
 * Opens the user-scope settings in the default format, under the application name and the
 * organization name. The organization domain is used instead when that name is empty.
 */
#include "csettings.h"

#include <QCoreApplication>

namespace {

QString organization()
{
    const QString name = QCoreApplication::organizationName();
    return name.isEmpty() ? QCoreApplication::organizationDomain() : name;
}

} // namespace

CSettings::CSettings(QObject *parent)
    : QSettings(QSettings::defaultFormat(), QSettings::UserScope, organization(), QCoreApplication::applicationName(),
                parent)
{
}
