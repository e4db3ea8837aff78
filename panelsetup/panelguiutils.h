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

// the value keeps milliseconds whatever the display format shows
inline QTimeEdit *panelTimeEdit(QWidget *parent, const QString &format, int milliseconds)
{
    auto *edit = new QTimeEdit(parent);
    edit->setDisplayFormat(format);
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
