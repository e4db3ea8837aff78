/*
 * A message box that centres a window on a screen numbered from 1, with 0 meaning the primary
 * screen, and tells the user when that screen is missing. placeWindow brings a full-screen or
 * maximised window back to normal before moving it, then restores that state afterwards.
 * placeWindowTick retries only while the box is shown, and closes the box once the window has been
 * placed.
 */
#include "cscreendialog.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// the screen numbering of QDesktopWidget::screenGeometry(int): -1 is the primary screen
QRect screenGeometry(int index)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The first entry of QGuiApplication::screens() is the primary screen.
    if (index == -1)
        index = 0;
    if (index < 0 || index >= screens.size())
        return QRect();
    return screens.at(index)->geometry();
}

} // namespace

CScreenDialog::CScreenDialog(QWidget *window, int screen, QWidget *parent)
    : QMessageBox(parent), m_window(window), m_screen(screen)
{
}

bool CScreenDialog::placeWindow()
{
    if (!m_window) {
        setText(QStringLiteral("Нет окна для перемещения"));
        setInformativeText(QString());
        return false;
    }
    // Screen numbers shift down by one, so screen 2 becomes index 1 and 0 becomes -1, the primary.
    const QRect rect = screenGeometry(m_screen - 1);
    const bool fullScreen = m_window->isFullScreen();
    const bool maximized = m_window->isMaximized();
    if (!rect.isValid()) {
        setText(QStringLiteral("Экран номер %1 сейчас недоступен.").arg(m_screen));
        setInformativeText(
            QStringLiteral(
                "Пожалуйста подождите. Программа %1 будет перенесена на экран номер %2 при первой возможности.")
                .arg(QCoreApplication::applicationName(), QString::number(m_screen)));
        return false;
    }
    if (fullScreen || maximized)
        m_window->showNormal();
    QRect geometry = m_window->geometry();
    // The size is kept; only the centre moves onto the screen's centre.
    geometry.moveCenter(rect.center());
    m_window->setGeometry(geometry);
    if (fullScreen)
        m_window->showFullScreen();
    if (maximized)
        m_window->showMaximized();
    return true;
}

void CScreenDialog::placeWindowTick()
{
    if (!isHidden() && placeWindow())
        done(0);
}
