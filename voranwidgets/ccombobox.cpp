/*
 * Fills the combo's model directly so that each row carries a display text and a value under
 * Qt::UserRole, then reads and selects rows by that value. When the inverted-wheel property is
 * set, a wheel event is replayed with its vertical angle delta negated.
 */
#include "ccombobox.h"

#include <QAbstractItemModel>
#include <QWheelEvent>

CComboBox::CComboBox(QWidget *parent) : QComboBox(parent) {}

CComboBox::~CComboBox() = default;

void CComboBox::addItems(const QMap<QString, QVariant> &items)
{
    QAbstractItemModel *m = model();
    const int start = count();
    const int n = items.size();
    if (!m || n == 0)
        return;
    // The rows go after the existing ones. A model that refuses the insertion leaves the box
    // unchanged.
    if (!m->insertRows(start, n, QModelIndex()))
        return;
    int row = start;
    for (auto it = items.cbegin(); it != items.cend(); ++it, ++row) {
        const QModelIndex index = m->index(row, 0, QModelIndex());
        m->setData(index, it.key(), Qt::DisplayRole);
        m->setData(index, it.value(), Qt::UserRole);
    }
}

QVariant CComboBox::currentData() const
{
    return QComboBox::currentData(Qt::UserRole);
}

void CComboBox::setCurrentData(const QVariant &data)
{
    // A value that no row holds leaves the current row as it is; it does not clear the selection.
    const int index = findData(data, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        setCurrentIndex(index);
}

void CComboBox::wheelEvent(QWheelEvent *event)
{
    if (!m_invertedWheel) {
        QComboBox::wheelEvent(event);
        return;
    }
    // This constructor derives the legacy delta and orientation from the angle delta,
    // so negating the vertical component negates the legacy delta of a vertical wheel too.
    const QPoint angle = event->angleDelta();
    QWheelEvent inverted(event->position(), event->globalPosition(), event->pixelDelta(), QPoint(angle.x(), -angle.y()),
                         event->buttons(), event->modifiers(), event->phase(), event->inverted(), event->source());
    QComboBox::wheelEvent(&inverted);
    // The outcome of the copy is passed back, so an ignored copy lets the original event go on to
    // the parent widget.
    event->setAccepted(inverted.isAccepted());
}
