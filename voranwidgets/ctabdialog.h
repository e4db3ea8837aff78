#pragma once

#include "cdialog.h"

class QDialogButtonBox;
class QTabWidget;

// The common frame of the system's dialogs: pages in a tab widget above an OK / "Отмена" button box.
class CTabDialog : public CDialog
{
    Q_OBJECT

public:
    explicit CTabDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

public slots:
    void deleteAllTabs();

protected:
    QTabWidget *tabWidget;
    QDialogButtonBox *buttonBox;
};
