#include "cflagwidgetold.h"

#include <QEvent>
#include <QListWidgetItem>

CFlagWidgetOld::CFlagWidgetOld(QWidget *parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemClicked, this, &CFlagWidgetOld::listItemClicked);
}

CFlagWidgetOld::~CFlagWidgetOld() = default;

bool CFlagWidgetOld::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // a click already toggles through listItemClicked; the view toggling a user-checkable box on
    // the same release would undo it
    if (event && event->type() == QEvent::MouseButtonRelease && (model()->flags(index) & Qt::ItemIsUserCheckable))
        return false;
    return QListWidget::edit(index, trigger, event);
}

void CFlagWidgetOld::listItemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const bool checked = item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
    item->setData(Qt::CheckStateRole, int(checked ? Qt::Unchecked : Qt::Checked));
}
