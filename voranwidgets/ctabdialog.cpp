/*
 * Builds the dialog frame once in the constructor: the tab widget, a sunken rule and the button
 * box stacked in one vertical layout, with the box's accepted and rejected signals wired to accept
 * and reject. Pages go into tabWidget; deleteAllTabs empties it.
 */
#include "ctabdialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CTabDialog::CTabDialog(QWidget *parent, Qt::WindowFlags flags) : CDialog(parent, flags)
{
    QVBoxLayout *layout = new QVBoxLayout(this);
    tabWidget = new QTabWidget(this);
    layout->addWidget(tabWidget);

    QFrame *line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    layout->addWidget(line);

    buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    buttonBox->addButton(QDialogButtonBox::Ok);
    buttonBox->addButton(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttonBox);
}

void CTabDialog::deleteAllTabs()
{
    // Always takes tab 0, since each removal shifts the rest down; removeTab alone leaves the page
    // widget alive, hence the deletion below.
    while (tabWidget->count() > 0) {
        QWidget *page = tabWidget->widget(0);
        tabWidget->removeTab(0);
        // the page may still be in one of its own signals
        if (page)
            page->deleteLater();
    }
}
