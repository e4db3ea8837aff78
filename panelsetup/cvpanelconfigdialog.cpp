/*
 * Builds the panel setup dialog as one fixed screen tab followed by window tabs, and converts it
 * to a CVPanelConfig and back. enginePages lists the window pages in the order they were added.
 * config() reads the screen page, then each listed page. setConfig() rebuilds the list from
 * scratch. Closing a tab drops its page from the list at once and deletes the widget later, so
 * config() stops counting it before the tab disappears.
 */
#include "cvpanelconfigdialog.h"

#include "cvpanelenginepage.h"
#include "cvpanelscreenpage.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

CVPanelConfigDialog::CVPanelConfigDialog(QWidget *parent) : CTabDialog(parent)
{
    tabWidget->setTabsClosable(true);
    connect(tabWidget, &QTabWidget::tabCloseRequested, this, &CVPanelConfigDialog::tabCloseRequested);

    screenPage = new CVPanelScreenPage(this);
    tabWidget->addTab(screenPage, QStringLiteral("Экран"));
    // the screen tab cannot be closed
    QTabBar *bar = tabWidget->tabBar();
    // The close button may sit on either side depending on the style, so both sides are checked.
    // Index 0 is the screen tab because it was added first.
    for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
        if (QWidget *button = bar->tabButton(0, side)) {
            bar->setTabButton(0, side, nullptr);
            button->deleteLater();
        }
    }

    // ResetRole is neither accept nor reject, so a click does not close the box; it only appends
    // one more window tab.
    QPushButton *addButton = buttonBox->addButton(QStringLiteral("Добавить окно"), QDialogButtonBox::ResetRole);
    connect(addButton, &QPushButton::clicked, this, &CVPanelConfigDialog::addPanelEngine);

    // A new dialog therefore starts with one window tab, "Окно 1", holding default values.
    addPanelEngine();
}

CVPanelConfigDialog::~CVPanelConfigDialog() = default;

QString CVPanelConfigDialog::serialNumber() const
{
    return screenPage->serialNumber();
}

void CVPanelConfigDialog::setSerialNumber(const QString &serialNumber)
{
    screenPage->setSerialNumber(serialNumber);
}

CVPanelConfig CVPanelConfigDialog::config() const
{
    CVPanelConfig config;
    config.setScreen(screenPage->config());
    for (const CVPanelEnginePage *page : enginePages)
        config.addEngine(page->config());
    return config;
}

void CVPanelConfigDialog::setConfig(const CVPanelConfig &config)
{
    // at once, so that the new tabs are numbered from 1
    qDeleteAll(enginePages);
    // An empty engines list leaves no window tabs at all, unlike the constructor, which adds one.
    enginePages.clear();
    screenPage->setConfig(config.screen());
    for (const CVPanelEngineConfig &engine : config.engines())
        addPanelEngine()->setConfig(engine);
}

CVPanelEnginePage *CVPanelConfigDialog::addPanelEngine()
{
    // numbered by the windows open now: tabs are never renumbered, so a number may repeat
    const int n = enginePages.size();
    auto *page = new CVPanelEnginePage(this);
    // Example: with windows 1, 2 and 3 open, closing "Окно 1" leaves two pages, so the next tab is
    // titled "Окно 3" again.
    tabWidget->addTab(page, QStringLiteral("Окно %1").arg(n + 1));
    enginePages.append(page);
    return page;
}

void CVPanelConfigDialog::tabCloseRequested(int index)
{
    auto *page = qobject_cast<CVPanelEnginePage *>(tabWidget->widget(index));
    // The screen page fails the cast and is ignored. A page already removed makes removeOne return
    // false, so a second request for it before deletion does nothing.
    if (!page || !enginePages.removeOne(page))
        return;
    // the close request may come from a button of the page's own tab
    page->deleteLater();
}
