#include "cflagwidgetold.h"

#include <QListWidgetItem>

CFlagWidgetOld::CFlagWidgetOld(QWidget *parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemClicked, this, &CFlagWidgetOld::listItemClicked);
}

CFlagWidgetOld::~CFlagWidgetOld() = default;

void CFlagWidgetOld::listItemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const bool checked = item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
    item->setData(Qt::CheckStateRole, int(checked ? Qt::Unchecked : Qt::Checked));
}
