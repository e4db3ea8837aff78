/*
 * Stacks two group boxes in a vertical layout, with a stretch below so both stay at the top. One
 * box holds a line edit for the serial number and the other is laid out by CVPanelScreenGui. The
 * serial number is a plain text property. config() and setConfig() copy the screen settings
 * between the layout's properties and a CVPanelScreenConfig through the meta-objects of both.
 */
#include "cvpanelscreenpage.h"

#include "cmetautils.h"
#include "cvpanelscreengui.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

CVPanelScreenPage::CVPanelScreenPage(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);

    serialBox = new QGroupBox(this);
    serialEdit = new QLineEdit(serialBox);
    auto *serialLayout = new CGridLayout(serialBox);
    serialLayout->addRow(QStringLiteral("Серийный номер табло"), serialEdit);
    layout->addWidget(serialBox);

    screenBox = new QGroupBox(this);
    screenGui = new CVPanelScreenGui(screenBox);
    layout->addWidget(screenBox);
    layout->addStretch(0);
}

CVPanelScreenPage::~CVPanelScreenPage() = default;

QString CVPanelScreenPage::serialNumber() const
{
    return serialEdit->text();
}

void CVPanelScreenPage::setSerialNumber(const QString &serialNumber)
{
    serialEdit->setText(serialNumber);
}

CVPanelScreenConfig CVPanelScreenPage::config() const
{
    CVPanelScreenConfig config;
    copyToGadget(screenGui, &CVPanelScreenGui::staticMetaObject, &config, &CVPanelScreenConfig::staticMetaObject,
                 CObject::ClassProperties);
    return config;
}

void CVPanelScreenPage::setConfig(const CVPanelScreenConfig &config)
{
    copyFromGadget(screenGui, &CVPanelScreenGui::staticMetaObject, &config, &CVPanelScreenConfig::staticMetaObject,
                   CObject::ClassProperties);
}
