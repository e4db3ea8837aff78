#include "cgridlayout.h"

#include <QLabel>
#include <QSpacerItem>

CGridLayout::CGridLayout(QWidget *parent) : QGridLayout(parent) {}

CGridLayout::~CGridLayout() = default;

QLabel *CGridLayout::addLabel(const QString &text, int row, int column, Qt::Alignment alignment)
{
    auto *label = new QLabel(text);
    addWidget(label, row, column, alignment);
    return label;
}

void CGridLayout::addRow(const QString &text, QWidget *widget)
{
    auto *label = new QLabel(text);
    if (widget) {
        label->setBuddy(widget);
        // copied once: a tool tip given to the field later does not reach the label
        label->setToolTip(widget->toolTip());
    }
    // a fresh QGridLayout already counts one (empty) row, so the first row lands at index 1
    const int row = rowCount();
    addWidget(label, row, 0, m_labelAlignment);
    if (widget)
        addWidget(widget, row, 1, m_formAlignment);
}

void CGridLayout::addStretch()
{
    const int row = rowCount();
    addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), row, 0, 1, -1, Qt::Alignment());
    setRowStretch(row, 0);
}
