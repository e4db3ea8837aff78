#pragma once

#include <QSettings>

// The application's settings store, named after the application and its organization.
class CSettings : public QSettings
{
    Q_OBJECT

public:
    explicit CSettings(QObject *parent = nullptr);
};
