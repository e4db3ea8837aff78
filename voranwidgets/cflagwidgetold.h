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

    // keeps the public edit slot in reach beside the override below
    using QListWidget::edit;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private slots:
    void listItemClicked(QListWidgetItem *item);
};
