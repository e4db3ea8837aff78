#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>

// Works the panel configuration dialog by its visible texts, the way a user does.
namespace PanelDialogDriver {

inline QTabWidget *tabsOf(QWidget *dialog)
{
    return dialog->findChild<QTabWidget *>();
}

inline QStringList tabTexts(QWidget *dialog)
{
    QStringList texts;
    QTabWidget *tabs = tabsOf(dialog);
    for (int i = 0; i < tabs->count(); ++i)
        texts.append(tabs->tabText(i));
    return texts;
}

inline QPushButton *buttonOf(QWidget *parent, const QString &text)
{
    const QList<QPushButton *> buttons = parent->findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        if (button->text() == text)
            return button;
    return nullptr;
}

inline void addWindow(QWidget *dialog)
{
    buttonOf(dialog, QStringLiteral("Добавить окно"))->click();
}

// the serial number field, found by its label
inline QLineEdit *serialEditOf(QWidget *dialog)
{
    const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
    for (QLabel *label : labels)
        if (label->text() == QStringLiteral("Серийный номер табло"))
            return qobject_cast<QLineEdit *>(label->buddy());
    return nullptr;
}

// as the tab's close button asks, then the page's deferred deletion
inline void closeTab(QWidget *dialog, int index)
{
    emit tabsOf(dialog)->tabCloseRequested(index);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace PanelDialogDriver
