#pragma once

#include <QMessageBox>
#include <QPointer>

// A message box that moves a window onto a given screen as soon as that screen exists.
class CScreenDialog : public QMessageBox
{
    Q_OBJECT

public:
    // screen counts from 1; 0 stands for the primary screen
    explicit CScreenDialog(QWidget *window, int screen, QWidget *parent = nullptr);

    bool placeWindow();

private slots:
    void placeWindowTick();

private:
    QPointer<QWidget> m_window;
    int m_screen = 0;
};
