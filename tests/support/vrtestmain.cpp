/*
 * Gives each test process a temporary settings directory, exported as XDG_CONFIG_HOME and removed
 * with the object, and defaults the platform to offscreen.
 */
#include "vrtestmain.h"

#include <QTemporaryDir>

class VrTestEnvironment::Private
{
public:
    QTemporaryDir dir;
};

VrTestEnvironment::VrTestEnvironment() : d(new Private)
{
    if (!d->dir.isValid())
        qFatal("cannot create a temporary settings directory");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(d->dir.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

VrTestEnvironment::~VrTestEnvironment()
{
    delete d;
}

QString VrTestEnvironment::settingsPath() const
{
    return d->dir.path();
}
