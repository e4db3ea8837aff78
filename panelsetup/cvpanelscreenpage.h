/*
 * Declares the page widget, whose two stored properties expose its contents as two values: the
 * serial text and the whole screen config.
 */
#pragma once

#include "cvpanelscreenconfig.h"

#include <QWidget>

class CVPanelScreenGui;
class QGroupBox;
class QLineEdit;

// The "Экран" page of the panel dialog: the board serial number and the screen editor.
class CVPanelScreenPage : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString serialNumber READ serialNumber WRITE setSerialNumber STORED true)
    Q_PROPERTY(CVPanelScreenConfig config READ config WRITE setConfig STORED true)

public:
    explicit CVPanelScreenPage(QWidget *parent = nullptr);
    ~CVPanelScreenPage() override;

    QString serialNumber() const;
    void setSerialNumber(const QString &serialNumber);
    CVPanelScreenConfig config() const;
    void setConfig(const CVPanelScreenConfig &config);

private:
    // Children of the page, created in its constructor; the page keeps them only to reach their
    // values.
    QGroupBox *serialBox;
    QLineEdit *serialEdit;
    QGroupBox *screenBox;
    CVPanelScreenGui *screenGui;
};
