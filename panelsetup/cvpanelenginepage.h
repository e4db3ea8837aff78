#pragma once

#include "cvpanelengineconfig.h"

#include <QWidget>

class CVPanelEngineGui;
class QGroupBox;
class QPlainTextEdit;

// A window page of the panel dialog: the window editor and a free text field.
class CVPanelEnginePage : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(CVPanelEngineConfig config READ config WRITE setConfig STORED true)
    Q_PROPERTY(QString textContent READ textContent WRITE setTextContent STORED true)

public:
    explicit CVPanelEnginePage(QWidget *parent = nullptr);
    ~CVPanelEnginePage() override;

    CVPanelEngineConfig config() const;
    void setConfig(const CVPanelEngineConfig &config);
    QString textContent() const;
    void setTextContent(const QString &text);

private:
    QGroupBox *engineBox;
    CVPanelEngineGui *engineGui;
    QGroupBox *textBox;
    QPlainTextEdit *textEdit;
};
