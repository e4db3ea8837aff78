#pragma once

#include <QListView>
#include <QMap>
#include <QModelIndex>
#include <QVariant>

// List of checkable rows, each standing for a flag value; the checked rows make one integer of flags.
class CFlagWidget : public QListView
{
    Q_OBJECT
    Q_PROPERTY(int count READ count STORED true)
    Q_PROPERTY(int checkedFlags READ checkedFlags WRITE setCheckedFlags STORED true)

public:
    enum ItemDataRole {
        FlagRole = 0x100 // Qt::UserRole
    };
    Q_ENUM(ItemDataRole)

    explicit CFlagWidget(QWidget *parent = nullptr);
    ~CFlagWidget() override;

    int count() const;
    // rows come in ascending order of their texts, the order of the map
    void addItems(const QMap<QString, QVariant> &items);
    void insertItems(int row, const QMap<QString, QVariant> &items);

    int checkedFlags() const;
    void setCheckedFlags(int flags);

protected slots:
    void listClicked(const QModelIndex &index);

private:
    // the rows live at the model's top level
    QModelIndex parentIndex;
};
