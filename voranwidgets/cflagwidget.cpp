/*
 * Shows flag values as top-level rows of a one-column model, each with a text and an integer under
 * FlagRole. Rows come from an item prototype that is enabled but not user-checkable, and a click
 * reaches listClicked, which toggles the row. checkedFlags ORs together the values of the checked
 * rows. setCheckedFlags checks every row whose value is wholly contained in the given flags. A
 * standard item model gets rows cloned from the prototype; any other model gets inserted rows
 * filled by setData.
 */
#include "cflagwidget.h"

#include <QStandardItem>
#include <QStandardItemModel>

namespace {

bool isChecked(const QModelIndex &index)
{
    bool ok = false;
    const int state = index.data(Qt::CheckStateRole).toInt(&ok);
    // The state must convert to a number equal to Qt::Checked. A missing or partially checked
    // state counts as unchecked.
    return ok && state == Qt::Checked;
}

} // namespace

CFlagWidget::CFlagWidget(QWidget *parent) : QListView(parent)
{
    // not user-checkable: the check state changes only through listClicked and checkedFlags
    auto *prototype = new QStandardItem;
    prototype->setFlags(Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
    prototype->setData(int(Qt::Unchecked), Qt::CheckStateRole);

    auto *itemModel = new QStandardItemModel(0, 1, this);
    itemModel->setItemPrototype(prototype);

    setModel(itemModel);
    setAlternatingRowColors(true);
    connect(this, &QAbstractItemView::clicked, this, &CFlagWidget::listClicked);
}

CFlagWidget::~CFlagWidget() = default;

int CFlagWidget::count() const
{
    const QAbstractItemModel *m = model();
    return m ? m->rowCount(parentIndex) : 0;
}

void CFlagWidget::addItems(const QMap<QString, QVariant> &items)
{
    if (model())
        insertItems(model()->rowCount(parentIndex), items);
}

void CFlagWidget::insertItems(int row, const QMap<QString, QVariant> &items)
{
    QAbstractItemModel *m = model();
    if (!m || items.isEmpty())
        return;
    // The position is clamped; for example, row 9 in a 3-row list appends at 3, and -2 inserts at
    // 0.
    row = qBound(0, row, m->rowCount(parentIndex));

    if (auto *itemModel = qobject_cast<QStandardItemModel *>(m)) {
        QStandardItem *parentItem =
            parentIndex.isValid() ? itemModel->itemFromIndex(parentIndex) : itemModel->invisibleRootItem();
        if (!parentItem)
            return;
        const QStandardItem *prototype = itemModel->itemPrototype();
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            // Cloning gives each new row the prototype's flags and its initial Unchecked state.
            QStandardItem *item = prototype ? prototype->clone() : new QStandardItem;
            item->setData(it.key(), Qt::DisplayRole);
            item->setData(it.value(), FlagRole);
            parentItem->insertRow(row++, item);
        }
        return;
    }

    // A model that refuses the rows gets nothing inserted.
    if (!m->insertRows(row, items.size(), parentIndex))
        return;
    for (auto it = items.cbegin(); it != items.cend(); ++it, ++row) {
        const QModelIndex index = m->index(row, 0, parentIndex);
        m->setData(index, it.key(), Qt::DisplayRole);
        m->setData(index, it.value(), FlagRole);
    }
}

int CFlagWidget::checkedFlags() const
{
    const QAbstractItemModel *m = model();
    if (!m)
        return 0;
    int flags = 0;
    const int rows = m->rowCount(parentIndex);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m->index(row, 0, parentIndex);
        if (isChecked(index))
            flags |= index.data(FlagRole).toInt();
    }
    return flags;
}

void CFlagWidget::setCheckedFlags(int flags)
{
    QAbstractItemModel *m = model();
    if (!m)
        return;
    const int rows = m->rowCount(parentIndex);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m->index(row, 0, parentIndex);
        // a row of value 0 is contained in any set of flags
        const int value = index.data(FlagRole).toInt();
        // For example, with flags 5 a row of 4 is checked, but a row of 6 is not, because 6 & 5 is
        // 4.
        const Qt::CheckState state = (value & flags) == value ? Qt::Checked : Qt::Unchecked;
        m->setData(index, int(state), Qt::CheckStateRole);
    }
}

void CFlagWidget::listClicked(const QModelIndex &index)
{
    QAbstractItemModel *m = model();
    // Indexes from any other model are ignored, for example after setModel replaced the list's
    // model.
    if (!m || !index.isValid() || index.model() != m)
        return;
    m->setData(index, int(isChecked(index) ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
}
