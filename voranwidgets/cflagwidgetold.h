#pragma once

#include <QListWidget>

class QListWidgetItem;

// Older list-widget form of the flag list: a click on an item toggles its check state.
class CFlagWidgetOld : public QListWidget
{
    Q_OBJECT

public:
    explicit CFlagWidgetOld(QWidget *parent = nullptr);
    ~CFlagWidgetOld() override;

private slots:
    void listItemClicked(QListWidgetItem *item);
};
