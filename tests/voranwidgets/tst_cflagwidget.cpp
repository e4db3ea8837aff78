/*
 * Checks CFlagWidget, a list view whose rows pair a text with an integer flag and whose checked
 * rows combine by bitwise OR into checkedFlags(). It also checks CFlagWidgetOld, built on
 * QListWidget items, and CComboBox, which fills from the same text-to-value map. Each test fills a
 * widget with addItems or insertItems, then reads back the model rows, each row's CheckStateRole
 * and checkedFlags(). Click tests show the widget and send real mouse clicks at points computed by
 * CheckBoxProbe. Slots reached only through the meta-object are called by name with
 * QMetaObject::invokeMethod.
 */
#include "ccombobox.h"
#include "cflagwidget.h"
#include "cflagwidgetold.h"
#include "vrtestmain.h"

#include <QListWidgetItem>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyle>
#include <QWheelEvent>

using ItemMap = QMap<QString, QVariant>;
Q_DECLARE_METATYPE(ItemMap)

namespace {

// Four texts with single-bit values (top 1, left 2, right 4, bottom 8), so any sum names exactly
// one set of rows. QMap iterates its keys in text order, not in the order written here or by
// value.
ItemMap sides()
{
    return {{QStringLiteral("Слева"), 2},
            {QStringLiteral("Сверху"), 1},
            {QStringLiteral("Справа"), 4},
            {QStringLiteral("Снизу"), 8}};
}

QStringList rowTexts(const QAbstractItemModel *model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts;
}

// A row with no state converts to 0 and a partly checked row to 1, so neither is listed.
QStringList checkedTexts(const QAbstractItemModel *model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            texts << index.data().toString();
    }
    return texts;
}

// Gives the test the geometry of a row's check box as the view draws it.
template <class View> class CheckBoxProbe : public View
{
public:
    using View::View;

    // Builds the style option the view would use for this row and marks it as having both a check
    // indicator and text, so the style places the indicator beside the text. The style then
    // reports where the indicator goes. viewOptions() is protected, which is why this is a
    // subclass of the view.
    QRect checkBoxRect(const QModelIndex &index) const
    {
        QStyleOptionViewItem option = this->viewOptions();
        option.rect = this->visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = index.data().toString();
        return this->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    }
};

// Synthesises a vertical turn of angleY eighths of a degree (120 is one notch) at the centre.
// sendEvent delivers it at once, so the result can be checked right after the call.
void sendWheel(QWidget *widget, int angleY)
{
    const QPointF position(widget->rect().center());
    QWheelEvent event(position, widget->mapToGlobal(position.toPoint()), QPoint(), QPoint(0, angleY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestCFlagWidget : public QObject
{
    Q_OBJECT

private slots:
    // Expected order compares UTF-16 code units: uppercase A and B (0x41, 0x42) sort before
    // lowercase a and b. In the sides row the four words first differ in their second letter.
    void fillsInTextOrder_data()
    {
        QTest::addColumn<ItemMap>("items");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("sides") << sides()
                               << QStringList{QStringLiteral("Сверху"), QStringLiteral("Слева"),
                                              QStringLiteral("Снизу"), QStringLiteral("Справа")};
        QTest::newRow("letter case") << ItemMap{{"b", 1}, {"B", 2}, {"a", 4}, {"A", 8}}
                                     << QStringList{"A", "B", "a", "b"};
    }

    void fillsInTextOrder()
    {
        QFETCH(ItemMap, items);
        QFETCH(QStringList, texts);
        CFlagWidget widget;
        QCOMPARE(widget.count(), 0);
        widget.addItems(items);

        QAbstractItemModel *model = widget.model();
        QCOMPARE(rowTexts(model), texts);
        QCOMPARE(widget.count(), texts.size());
        QCOMPARE(widget.property("count").toInt(), texts.size());
        QCOMPARE(widget.checkedFlags(), 0);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            // Sorting by text must keep each value with its own text, so each row's text looks its
            // value up in the original map.
            QCOMPARE(index.data(CFlagWidget::FlagRole), items.value(texts.at(row)));
            QCOMPARE(index.data(Qt::CheckStateRole), QVariant(int(Qt::Unchecked)));
            // Rows are only enabled: not selectable, not editable and not user-checkable. The
            // view's built-in check handling therefore cannot toggle them, and any toggling seen
            // in clickToggles comes from the widget itself.
            QCOMPARE(model->flags(index), Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
        }
    }

    // The insertion row is clamped: -5 acts as 0, so new rows come first; 100 acts as the row
    // count, so they are appended; 1 puts them after k. The new rows land as x, y in text order,
    // although y is given first.
    void insertClampsRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("before the top") << -5 << QStringList{"x", "y", "k", "l", "m"};
        QTest::newRow("past the end") << 100 << QStringList{"k", "l", "m", "x", "y"};
        QTest::newRow("inside") << 1 << QStringList{"k", "x", "y", "l", "m"};
    }

    void insertClampsRow()
    {
        QFETCH(int, row);
        QFETCH(QStringList, texts);
        CFlagWidget widget;
        widget.addItems({{"k", 1}, {"l", 2}, {"m", 4}});
        widget.insertItems(row, {{"y", 16}, {"x", 8}});
        widget.insertItems(row, {});
        QCOMPARE(rowTexts(widget.model()), texts);
        QCOMPARE(widget.count(), 5);
    }

    // read is what checkedFlags() returns afterwards. A row is checked when all its bits are set
    // in flags: 9 is 1|8, giving top and bottom, and 0x10 matches no side, giving 0. Value 0 is
    // checked for every flags value. Value 3 needs bits 1 and 2, so flags 6 (3&6 is 2) leaves it
    // unchecked and reads back 0, dropping the unmatched bit 4.
    void writeFlags_data()
    {
        QTest::addColumn<ItemMap>("items");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<int>("read");
        const QString top = QStringLiteral("Сверху"), left = QStringLiteral("Слева");
        const QString bottom = QStringLiteral("Снизу"), right = QStringLiteral("Справа");
        QTest::newRow("9") << sides() << 9 << QStringList{top, bottom} << 9;
        QTest::newRow("0x10") << sides() << 0x10 << QStringList() << 0;
        QTest::newRow("6") << sides() << 6 << QStringList{left, right} << 6;
        QTest::newRow("all") << sides() << 15 << QStringList{top, left, bottom, right} << 15;

        const ItemMap mixed{{"none", 0}, {"three", 3}, {"one", 1}};
        QTest::newRow("value 0, flags 0") << mixed << 0 << QStringList{"none"} << 0;
        QTest::newRow("value 3, flags 1") << mixed << 1 << QStringList{"none", "one"} << 1;
        QTest::newRow("value 3, flags 2") << mixed << 2 << QStringList{"none"} << 0;
        QTest::newRow("value 3, flags 6") << mixed << 6 << QStringList{"none"} << 0;
        QTest::newRow("value 3, flags 3") << mixed << 3 << QStringList{"none", "one", "three"} << 3;
    }

    void writeFlags()
    {
        QFETCH(ItemMap, items);
        QFETCH(int, flags);
        QFETCH(QStringList, checked);
        QFETCH(int, read);
        CFlagWidget widget;
        widget.addItems(items);
        // every row is written, so rows checked before are cleared where needed
        widget.setCheckedFlags(-1);
        // -1 sets every bit, so all rows start checked. setProperty goes through the checkedFlags
        // property's WRITE accessor and returns false if the property cannot be written.
        QVERIFY(widget.setProperty("checkedFlags", flags));
        QCOMPARE(checkedTexts(widget.model()), checked);
        QCOMPARE(widget.checkedFlags(), read);
        QCOMPARE(widget.property("checkedFlags").toInt(), read);
    }

    void clickToggles_data()
    {
        QTest::addColumn<bool>("onCheckBox");
        QTest::newRow("text") << false;
        QTest::newRow("check box") << true;
    }

    // top (1) starts checked. Clicking right (4) gives 1|4 = 5, a second click returns to 1, and a
    // right-button click changes nothing. Row 3 is right because rows are sorted by text.
    void clickToggles()
    {
        QFETCH(bool, onCheckBox);
        CheckBoxProbe<CFlagWidget> widget;
        widget.addItems(sides());
        widget.setCheckedFlags(1);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));

        const QModelIndex right = widget.model()->index(3, 0);
        QCOMPARE(right.data().toString(), QStringLiteral("Справа"));
        const QPoint point = onCheckBox ? widget.checkBoxRect(right).center() : widget.visualRect(right).center();
        QVERIFY(widget.visualRect(right).contains(point));

        QTest::mouseClick(widget.viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QCOMPARE(widget.checkedFlags(), 5);
        QTest::mouseClick(widget.viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QCOMPARE(widget.checkedFlags(), 1);
        QTest::mouseClick(widget.viewport(), Qt::RightButton, Qt::NoModifier, point);
        QCOMPARE(widget.checkedFlags(), 1);
    }

    // A caller's QStandardItemModel gets rows with no check state at all. A click treats such a
    // row as unchecked and checks it, giving 2 for b; an invalid index leaves the flags alone.
    void rowWithoutStateIsCheckedByClick()
    {
        CFlagWidget widget;
        auto *plain = new QStandardItemModel(&widget);
        widget.setModel(plain);
        widget.addItems({{"a", 1}, {"b", 2}});
        QCOMPARE(widget.count(), 2);
        QVERIFY(!plain->index(0, 0).data(Qt::CheckStateRole).isValid());
        QVERIFY(QMetaObject::invokeMethod(&widget, "listClicked", Q_ARG(QModelIndex, plain->index(1, 0))));
        QCOMPARE(widget.checkedFlags(), 2);
        QVERIFY(QMetaObject::invokeMethod(&widget, "listClicked", Q_ARG(QModelIndex, QModelIndex())));
        QCOMPARE(widget.checkedFlags(), 2);
    }

    // Rows are inserted into whatever model is set: row -1 clamps to 0, and the new rows go in
    // text order before the existing z.
    void otherModelGetsRows()
    {
        CFlagWidget widget;
        auto *list = new QStringListModel(QStringList{"z"}, &widget);
        widget.setModel(list);
        widget.insertItems(-1, {{"b", 2}, {"a", 1}});
        QCOMPARE(list->stringList(), QStringList({"a", "b", "z"}));
        QCOMPARE(widget.count(), 3);
    }

    void noModel()
    {
        CFlagWidget widget;
        widget.addItems(sides());
        widget.setModel(nullptr);
        QCOMPARE(widget.count(), 0);
        QCOMPARE(widget.checkedFlags(), 0);
        widget.addItems(sides());
        widget.insertItems(0, sides());
        widget.setCheckedFlags(3);
        QCOMPARE(widget.count(), 0);
    }

    // expected is the state after one click: unchecked, partly checked and stateless rows become
    // Checked, and a checked row becomes Unchecked.
    void oldWidgetToggles_data()
    {
        QTest::addColumn<QVariant>("state");
        QTest::addColumn<bool>("userCheckable");
        QTest::addColumn<bool>("onCheckBox");
        QTest::addColumn<int>("expected");
        const QVariant unchecked(int(Qt::Unchecked));
        const QVariant checked(int(Qt::Checked));
        QTest::newRow("unchecked") << unchecked << false << false << int(Qt::Checked);
        QTest::newRow("checked") << checked << false << false << int(Qt::Unchecked);
        QTest::newRow("partly") << QVariant(int(Qt::PartiallyChecked)) << false << false << int(Qt::Checked);
        QTest::newRow("no state") << QVariant() << false << false << int(Qt::Checked);
        QTest::newRow("check box") << unchecked << false << true << int(Qt::Checked);
        // items as the list widget makes them, which the view would toggle by itself as well
        QTest::newRow("user-checkable, text") << unchecked << true << false << int(Qt::Checked);
        // Even where the view could toggle the box itself, each click must change the state
        // exactly once.
        QTest::newRow("user-checkable, checked, text") << checked << true << false << int(Qt::Unchecked);
        QTest::newRow("user-checkable, check box") << unchecked << true << true << int(Qt::Checked);
        QTest::newRow("user-checkable, checked, check box") << checked << true << true << int(Qt::Unchecked);
    }

    void oldWidgetToggles()
    {
        QFETCH(QVariant, state);
        QFETCH(bool, userCheckable);
        QFETCH(bool, onCheckBox);
        QFETCH(int, expected);
        CheckBoxProbe<CFlagWidgetOld> widget;
        auto *item = new QListWidgetItem(QStringLiteral("Снизу"), &widget);
        // A QListWidgetItem made with a parent list starts user-checkable, so rows meant to be
        // plain are cut back to enabled only.
        QCOMPARE(bool(item->flags() & Qt::ItemIsUserCheckable), true);
        if (!userCheckable)
            item->setFlags(Qt::ItemIsEnabled);
        item->setData(Qt::CheckStateRole, state);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));

        const QModelIndex index = widget.model()->index(0, 0);
        const QPoint point = onCheckBox ? widget.checkBoxRect(index).center() : widget.visualItemRect(item).center();
        // When aiming at the box, the box must not cover the row's centre, so the two kinds of
        // click really hit different spots.
        QVERIFY(!onCheckBox || !widget.checkBoxRect(index).contains(widget.visualItemRect(item).center()));
        QTest::mouseClick(widget.viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QCOMPARE(item->data(Qt::CheckStateRole).toInt(), expected);
        QTest::mouseClick(widget.viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QCOMPARE(item->data(Qt::CheckStateRole).toInt(), int(expected == Qt::Checked ? Qt::Unchecked : Qt::Checked));
        QVERIFY(QMetaObject::invokeMethod(&widget, "listItemClicked", Q_ARG(QListWidgetItem *, nullptr)));
    }

    // Items go in text order with the value as item data, and the first one added becomes current:
    // top with value 1. Index 3 is right with 4.
    void comboFills()
    {
        CComboBox combo;
        QVERIFY(!combo.currentData().isValid());
        combo.addItems(sides());
        QCOMPARE(combo.count(), 4);
        QCOMPARE(combo.currentIndex(), 0);
        QCOMPARE(combo.currentText(), QStringLiteral("Сверху"));
        QCOMPARE(combo.currentData(), QVariant(1));
        QCOMPARE(combo.itemText(3), QStringLiteral("Справа"));
        QCOMPARE(combo.itemData(3), QVariant(4));

        // Index 2 is bottom, value 8. Adding more must keep that index; Ю sorts before Я, so it
        // sits at index 4.
        combo.setCurrentIndex(2);
        combo.addItems({{"Я", 16}, {"Ю", 32}});
        combo.addItems({});
        QCOMPARE(combo.count(), 6);
        QCOMPARE(combo.currentIndex(), 2);
        QCOMPARE(combo.itemText(4), QStringLiteral("Ю"));
        QCOMPARE(combo.property("currentData"), QVariant(8));
    }

    // The combo starts at index 1 (left, value 2). Writing 8 selects bottom at 2. The current
    // value, an absent value or an invalid QVariant keeps index 1, and an empty combo stays at -1.
    // currentIndexChanged fires exactly once, and only when the index moves.
    void comboWritesCurrentData_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<int>("index");
        QTest::newRow("found") << true << QVariant(8) << 2;
        QTest::newRow("current") << true << QVariant(2) << 1;
        QTest::newRow("absent") << true << QVariant(5) << 1;
        QTest::newRow("invalid") << true << QVariant() << 1;
        QTest::newRow("empty combo") << false << QVariant(8) << -1;
    }

    void comboWritesCurrentData()
    {
        QFETCH(bool, filled);
        QFETCH(QVariant, data);
        QFETCH(int, index);
        CComboBox combo;
        if (filled) {
            combo.addItems(sides());
            combo.setCurrentIndex(1);
        }
        const int before = combo.currentIndex();
        QSignalSpy spy(&combo, qOverload<int>(&QComboBox::currentIndexChanged));
        QVERIFY(spy.isValid());

        QVERIFY(combo.setProperty("currentData", data));
        QCOMPARE(combo.currentIndex(), index);
        QCOMPARE(spy.count(), index == before ? 0 : 1);
    }

    // The combo starts on B. A positive angle, turned away from the user, moves to A and a
    // negative one to C; invertedWheel swaps the two.
    void comboWheel_data()
    {
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QString>("text");
        QTest::newRow("away") << false << 120 << "A";
        QTest::newRow("towards") << false << -120 << "C";
        QTest::newRow("inverted away") << true << 120 << "C";
        QTest::newRow("inverted towards") << true << -120 << "A";
    }

    void comboWheel()
    {
        QFETCH(bool, inverted);
        QFETCH(int, angle);
        QFETCH(QString, text);
        CComboBox combo;
        QCOMPARE(combo.invertedWheel(), false);
        combo.addItems({{"A", 1}, {"B", 2}, {"C", 3}});
        combo.setCurrentData(2);
        QVERIFY(combo.setProperty("invertedWheel", inverted));
        QCOMPARE(combo.property("invertedWheel").toBool(), inverted);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));

        sendWheel(&combo, angle);
        QCOMPARE(combo.currentText(), text);
    }
};

VR_TEST_MAIN(TestCFlagWidget)
#include "tst_cflagwidget.moc"
