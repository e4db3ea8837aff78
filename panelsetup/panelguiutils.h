#pragma once

#include <QFrame>
#include <QSpinBox>
#include <QString>
#include <QTime>
#include <QTimeEdit>

// Widget makers shared by the panel editors.

inline QSpinBox *panelSpinBox(QWidget *parent, int minimum, int maximum, int value)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}

// The value keeps milliseconds whatever the display format shows. The block field behind
// the edit keeps only the low bits of what it is given, so the edit stops at the largest
// value the field holds rather than let a longer time wrap to a short one.
inline QTimeEdit *panelTimeEdit(QWidget *parent, const QString &format, int milliseconds, int maximum)
{
    auto *edit = new QTimeEdit(parent);
    edit->setDisplayFormat(format);
    edit->setMaximumTime(QTime::fromMSecsSinceStartOfDay(maximum));
    edit->setTime(QTime::fromMSecsSinceStartOfDay(milliseconds));
    return edit;
}

// the vertical line between the two columns of label and field
inline QFrame *panelSeparator(QWidget *parent)
{
    auto *separator = new QFrame(parent);
    separator->setFrameShape(QFrame::VLine);
    return separator;
}
