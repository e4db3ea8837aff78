/*
 * Builds a window page from two group boxes: the window editor on top, a plain text field below.
 * The editor is converted to and from a CVPanelEngineConfig through the meta-objects of both
 * types. The text field stays outside the config and is reached only through textContent.
 */
#include "cvpanelenginepage.h"

#include "cmetautils.h"
#include "cvpanelenginegui.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

CVPanelEnginePage::CVPanelEnginePage(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);

    engineBox = new QGroupBox(this);
    engineGui = new CVPanelEngineGui(engineBox);
    layout->addWidget(engineBox);

    textBox = new QGroupBox(this);
    auto *textLayout = new QVBoxLayout(textBox);
    textEdit = new QPlainTextEdit(textBox);
    textLayout->addWidget(textEdit);
    layout->addWidget(textBox);
    layout->addStretch(0);
}

CVPanelEnginePage::~CVPanelEnginePage() = default;

CVPanelEngineConfig CVPanelEnginePage::config() const
{
    // Starts from the shared default value, so any field the editor does not supply keeps its
    // default.
    CVPanelEngineConfig config;
    copyToGadget(engineGui, &CVPanelEngineGui::staticMetaObject, &config, &CVPanelEngineConfig::staticMetaObject,
                 CObject::ClassProperties);
    return config;
}

void CVPanelEnginePage::setConfig(const CVPanelEngineConfig &config)
{
    copyFromGadget(engineGui, &CVPanelEngineGui::staticMetaObject, &config, &CVPanelEngineConfig::staticMetaObject,
                   CObject::ClassProperties);
}

QString CVPanelEnginePage::textContent() const
{
    return textEdit->toPlainText();
}

void CVPanelEnginePage::setTextContent(const QString &text)
{
    textEdit->setPlainText(text);
}
