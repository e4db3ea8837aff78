#pragma once

#include "ctabdialog.h"
#include "cvpanelconfig.h"

#include <QList>

class CVPanelEnginePage;
class CVPanelScreenPage;

// The panel configuration dialog: the "Экран" tab and one closable tab per text window.
class CVPanelConfigDialog : public CTabDialog
{
    Q_OBJECT
    Q_PROPERTY(QString serialNumber READ serialNumber WRITE setSerialNumber STORED true)
    Q_PROPERTY(CVPanelConfig config READ config WRITE setConfig STORED true)

public:
    explicit CVPanelConfigDialog(QWidget *parent = nullptr);
    ~CVPanelConfigDialog() override;

    QString serialNumber() const;
    void setSerialNumber(const QString &serialNumber);
    // the serial number and the window text fields are not part of it
    CVPanelConfig config() const;
    void setConfig(const CVPanelConfig &config);

private slots:
    CVPanelEnginePage *addPanelEngine();
    void tabCloseRequested(int index);

private:
    CVPanelScreenPage *screenPage = nullptr;
    QList<CVPanelEnginePage *> enginePages;
};
