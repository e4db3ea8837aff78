/*
 * Tests the grid-layout editors for a screen and a window. They expose the same properties as the
 * configuration gadgets and back each one with a spin box, time edit, combo box or flag widget.
 * Helpers find a field as a user would, by the label to its left in label column 0 or 3, and print
 * combo items as text=data. Tests cover the layout, the item tables, the values of fresh editors,
 * and how writes are clamped, rejected or masked. The last test copies gadget values into an
 * editor with copyFromGadget and back with copyToGadget, and nothing may change on the way.
 */
#include "vrtestmain.h"

#include "ccombobox.h"
#include "cflagwidget.h"
#include "cmetautils.h"
#include "cvpanelconfig.h"
#include "cvpanelenginegui.h"
#include "cvpanelscreengui.h"

#include <QFrame>
#include <QLabel>
#include <QMetaProperty>
#include <QSpinBox>
#include <QTimeEdit>

namespace {

// Name and type together, so an editor property with the right name but another type still fails
// the comparison with the gadget.
QStringList propertyNames(const QMetaObject &m)
{
    QStringList names;
    for (int i = m.propertyOffset(); i < m.propertyCount(); ++i)
        names.append(QString::fromLatin1(m.property(i).name()) + QLatin1Char(':') +
                     QString::fromLatin1(m.property(i).typeName()));
    return names;
}

// Null when the cell is empty or holds a layout rather than a widget.
QWidget *at(QGridLayout *grid, int row, int column)
{
    QLayoutItem *item = grid->itemAtPosition(row, column);
    return item ? item->widget() : nullptr;
}

QString labelAt(QGridLayout *grid, int row, int column)
{
    auto *label = qobject_cast<QLabel *>(at(grid, row, column));
    return label ? label->text() : QStringLiteral("<none>");
}

// the field beside a label, found as a user finds it
template <typename T> T *fieldOf(QGridLayout *grid, const QString &label)
{
    // Only the label columns 0 and 3 are scanned; each field sits one column to its right, and
    // qobject_cast yields null when it has another type.
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column < grid->columnCount(); column += 3)
            if (labelAt(grid, row, column) == label)
                return qobject_cast<T *>(at(grid, row, column + 1));
    return nullptr;
}

// Item data goes through toString, so colours appear as #rrggbb and numbers in decimal.
QStringList comboRows(QComboBox *combo)
{
    QStringList rows;
    for (int i = 0; i < combo->count(); ++i)
        rows.append(combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString());
    return rows;
}

} // namespace

class TestCVPanelGui : public QObject
{
    Q_OBJECT

private slots:
    void propertiesMatchGadgets();
    void freshScreenValues();
    void freshEngineValues();
    void screenPlacement();
    void enginePlacement();
    void itemTables_data();
    void itemTables();
    void unmatchedComboWrite_data();
    void unmatchedComboWrite();
    void textFlagsAlwaysZero();
    void textFrame_data();
    void textFrame();
    void zeroSizeRect();
    void clampedSpinWrites();
    void pauseKeepsMilliseconds();
    void timeEdits_data();
    void timeEdits();
    void copyCarriesEveryProperty();
};

void TestCVPanelGui::propertiesMatchGadgets()
{
    QCOMPARE(propertyNames(CVPanelScreenGui::staticMetaObject), propertyNames(CVPanelScreenConfig::staticMetaObject));
    QCOMPARE(propertyNames(CVPanelEngineGui::staticMetaObject), propertyNames(CVPanelEngineConfig::staticMetaObject));
    // metaProperties must also find exactly 5 and 15 class properties, the counts the gadgets
    // declare.
    QCOMPARE(metaProperties(&CVPanelScreenGui::staticMetaObject, CObject::ClassProperties).size(), 5);
    QCOMPARE(metaProperties(&CVPanelEngineGui::staticMetaObject, CObject::ClassProperties).size(), 15);
}

void TestCVPanelGui::freshScreenValues()
{
    QWidget w;
    CVPanelScreenGui gui(&w);
    // Building the editor on a widget installs it as that widget's layout.
    QCOMPARE(w.layout(), &gui);
    // These match the default screen block: 32×16, blink 100, brightness 15, and 300 s given here
    // in milliseconds.
    QCOMPARE(gui.property("screenSize").toSize(), QSize(32, 16));
    QCOMPARE(gui.property("blinkRate").toInt(), 100);
    QCOMPARE(gui.property("brightness").toInt(), 15);
    QCOMPARE(gui.property("idleTimeout").toInt(), 300000);
    QCOMPARE(gui.property("matrixType").toInt(), 0x20);
}

void TestCVPanelGui::freshEngineValues()
{
    QWidget w;
    CVPanelEngineGui gui(&w);
    QCOMPARE(w.layout(), &gui);
    // Rectangle, offset, id, colours, alignment and pause agree with the default window block; the
    // pause reads 5000 ms from its 50 tenths.
    QCOMPARE(gui.property("engineRect").toRect(), QRect(QPoint(0, 0), QPoint(31, 15)));
    QCOMPARE(gui.property("textOffset").toPoint(), QPoint(0, 0));
    QCOMPARE(gui.property("engineId").toInt(), 0);
    QCOMPARE(gui.property("animation").toInt(), 1);
    QCOMPARE(gui.property("animRate").toInt(), 15);
    QCOMPARE(gui.property("backColor").value<QColor>(), QColor(Qt::black));
    QCOMPARE(gui.property("textColor").value<QColor>(), QColor(Qt::white));
    QCOMPARE(gui.property("frameColor").value<QColor>(), QColor(Qt::white));
    QCOMPARE(gui.property("textFlags").toInt(), 0);
    QCOMPARE(gui.property("textFontIdx").toInt(), 18);
    QCOMPARE(gui.property("textKerning").toInt(), 2);
    QCOMPARE(gui.property("textAlign").toInt(), 0x37);
    QCOMPARE(gui.property("textFrame").toInt(), 0);
    QCOMPARE(gui.property("textPause").toInt(), 5000);
    QCOMPARE(gui.property("textSpace").toInt(), 0);
}

void TestCVPanelGui::screenPlacement()
{
    QWidget w;
    CVPanelScreenGui gui(&w);
    const QStringList left = {"Ширина", "Высота", "Тип матрицы"};
    const QStringList right = {"Частота мигания сГц", "Яркость экрана", "Таймаут бездействия"};
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(labelAt(&gui, row, 0), left.at(row));
        QCOMPARE(labelAt(&gui, row, 3), right.at(row));
        // Screen labels keep the default alignment, while the window editor's labels are aligned
        // left and top.
        QCOMPARE(gui.itemAtPosition(row, 0)->alignment(), Qt::Alignment());
        QVERIFY(at(&gui, row, 1) && at(&gui, row, 4));
    }
    // A vertical line in column 2 spans all three rows between the two sides.
    auto *separator = qobject_cast<QFrame *>(at(&gui, 0, 2));
    QVERIFY(separator);
    QCOMPARE(separator->frameShape(), QFrame::VLine);
    int row, column, rowSpan, columnSpan;
    gui.getItemPosition(gui.indexOf(separator), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(rowSpan, 3);
    // Ranges are looked up by label, so they follow a field that moves with its label.
    QCOMPARE(fieldOf<QSpinBox>(&gui, "Ширина")->maximum(), 4096);
    QCOMPARE(fieldOf<QSpinBox>(&gui, "Частота мигания сГц")->minimum(), 10);
    QCOMPARE(fieldOf<QSpinBox>(&gui, "Частота мигания сГц")->maximum(), 250);
    QCOMPARE(fieldOf<QSpinBox>(&gui, "Яркость экрана")->maximum(), 15);
    QCOMPARE(fieldOf<QTimeEdit>(&gui, "Таймаут бездействия")->displayFormat(), QStringLiteral("HH:mm:ss"));
}

void TestCVPanelGui::enginePlacement()
{
    QWidget w;
    CVPanelEngineGui gui(&w);
    // The left side has 8 labels and the right 11, the last an empty label at row 10, which gives
    // the grid 11 rows.
    const QStringList left = {"Адрес",  "Положение X",   "Положение Y",   "Ширина",
                              "Высота", "Поз. текста X", "Поз. текста Y", "Обрамление"};
    const QStringList right = {"Анимация",   "Скорость", "Цвет фона", "Цвет текста",
                               "Цвет рамки", "Шрифт",    "Кернинг",   "Выравнивание",
                               "Пауза",      "Пробелы",  ""};
    for (int row = 0; row < left.size(); ++row) {
        QCOMPARE(labelAt(&gui, row, 0), left.at(row));
        QCOMPARE(gui.itemAtPosition(row, 0)->alignment(), Qt::AlignLeft | Qt::AlignTop);
    }
    for (int row = 0; row < right.size(); ++row) {
        QCOMPARE(labelAt(&gui, row, 3), right.at(row));
        QCOMPARE(gui.itemAtPosition(row, 3)->alignment(), Qt::AlignLeft | Qt::AlignTop);
    }
    QCOMPARE(gui.rowCount(), 11);
    // The frame flag widget starts at row 7 and spans down to row 10, filling the left column
    // below its shorter label list. The Ignored policies let the span decide its size.
    auto *frames = qobject_cast<CFlagWidget *>(at(&gui, 7, 1));
    QVERIFY(frames);
    QCOMPARE(at(&gui, 10, 1), frames);
    QCOMPARE(frames->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    QCOMPARE(frames->sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
    // The separator spans all rows from 0 to 10.
    auto *separator = qobject_cast<QFrame *>(at(&gui, 0, 2));
    QVERIFY(separator);
    QCOMPARE(at(&gui, 10, 2), separator);
    QCOMPARE(separator->frameShape(), QFrame::VLine);

    // Labels from both sides are mixed here; fieldOf searches both label columns, so order does
    // not matter.
    const QList<QPair<QString, QPair<int, int>>> ranges = {
        {"Адрес", {0, 255}},   {"Положение X", {0, 4096}},   {"Положение Y", {0, 4096}}, {"Ширина", {0, 4096}},
        {"Высота", {0, 4096}}, {"Поз. текста X", {0, 4096}}, {"Скорость", {0, 100}},     {"Поз. текста Y", {0, 4096}},
        {"Кернинг", {0, 64}},  {"Пробелы", {0, 250}}};
    for (const auto &range : ranges) {
        QSpinBox *spin = fieldOf<QSpinBox>(&gui, range.first);
        QVERIFY2(spin, qPrintable(range.first));
        QCOMPARE(spin->minimum(), range.second.first);
        QCOMPARE(spin->maximum(), range.second.second);
    }
    QCOMPARE(fieldOf<QTimeEdit>(&gui, "Пауза")->displayFormat(), QStringLiteral("ss.zzz"));
}

void TestCVPanelGui::itemTables_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("rows");
    // Expected rows are text=data. Apart from the matrix table, each list runs in the order of its
    // texts rather than its values; the fonts, for example, end Terminal10=12, Terminal8=11, which
    // is string order.
    QTest::newRow("matrix") << "Тип матрицы"
                            << QStringList({"Hub75 Qiangli Q6E8V3 64x32=32", "Hub75 JCai P4 64x32=33"});
    QTest::newRow("animation") << "Анимация"
                               << QStringList(
                                      {"Бегущая строка=2", "Движение вверх=4", "Движение вниз=3", "Неподвижно=1"});
    const QStringList colours = {"Белый=#ffffff",   "Голубой=#00ffff", "Желный=#ffff00",  "Зеленый=#00ff00",
                                 "Красный=#ff0000", "Синий=#0000ff",   "Фиолет.=#ff00ff", "Черный=#000000"};
    QTest::newRow("background") << "Цвет фона" << colours;
    QTest::newRow("text colour") << "Цвет текста" << colours;
    QTest::newRow("frame colour") << "Цвет рамки" << colours;
    QTest::newRow("font") << "Шрифт" << QStringList({"Arial16=18",         "Arial16Full=19",     "Arial32=22",
                                                     "Arial32Full=23",     "Narrow16=26",        "Narrow16Full=27",
                                                     "Narrow32=30",        "Narrow32Full=31",    "Terminal10=12",
                                                     "Terminal8=11",       "TimesStd12=9",       "TimesStd16=10",
                                                     "TimesStd8=8",        "Дополнительный 1=4", "Дополнительный 2=5",
                                                     "Дополнительный 3=6", "Дополнительный 4=7", "По умолчанию 1=0",
                                                     "По умолчанию 2=1",   "По умолчанию 3=2",   "По умолчанию 4=3"});
    QTest::newRow("alignment") << "Выравнивание" << QStringList({"Налево=55", "Направо=57", "По центру=56"});
    QTest::newRow("frame sides") << "Обрамление" << QStringList({"Сверху=1", "Слева=2", "Снизу=8", "Справа=4"});
}

void TestCVPanelGui::itemTables()
{
    QFETCH(QString, label);
    QFETCH(QStringList, rows);
    QWidget screenWidget;
    CVPanelScreenGui screen(&screenWidget);
    QWidget engineWidget;
    CVPanelEngineGui engine(&engineWidget);

    QStringList actual;
    // "Обрамление" is a flag widget, so its rows come from its model, with the flag value in
    // FlagRole. Any other label is a combo, looked up first in the window editor and then in the
    // screen editor.
    if (auto *frames = fieldOf<CFlagWidget>(&engine, label)) {
        for (int i = 0; i < frames->count(); ++i) {
            const QModelIndex index = frames->model()->index(i, 0);
            actual.append(index.data().toString() + QLatin1Char('=') + index.data(CFlagWidget::FlagRole).toString());
        }
    } else {
        CComboBox *combo = fieldOf<CComboBox>(&engine, label);
        if (!combo)
            combo = fieldOf<CComboBox>(&screen, label);
        QVERIFY(combo);
        // The combos are not editable, so only listed values can be chosen.
        QVERIFY(!combo->isEditable());
        actual = comboRows(combo);
    }
    QCOMPARE(actual, rows);
}

void TestCVPanelGui::unmatchedComboWrite_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("unmatched");
    QTest::newRow("matrix 0") << QByteArray("matrixType") << QVariant(0x21) << QVariant(0);
    QTest::newRow("matrix 0x22") << QByteArray("matrixType") << QVariant(0x20) << QVariant(0x22);
    QTest::newRow("animation 5") << QByteArray("animation") << QVariant(3) << QVariant(5);
    QTest::newRow("font 13") << QByteArray("textFontIdx") << QVariant(0) << QVariant(13);
    QTest::newRow("align 0") << QByteArray("textAlign") << QVariant(0x38) << QVariant(0);
    // Each row pairs a listed value with one no item carries. A colour is unmatched when it is off
    // the list or invalid, and also when it is white with alpha 128, so alpha counts in the match.
    QTest::newRow("colour off the list") << QByteArray("backColor") << QVariant(QColor(Qt::red))
                                         << QVariant(QColor(200, 100, 50));
    QTest::newRow("colour invalid") << QByteArray("textColor") << QVariant(QColor(Qt::blue)) << QVariant(QColor());
    QTest::newRow("colour with alpha") << QByteArray("frameColor") << QVariant(QColor(Qt::green))
                                       << QVariant(QColor(255, 255, 255, 128));
}

void TestCVPanelGui::unmatchedComboWrite()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, first);
    QFETCH(QVariant, unmatched);
    QWidget screenWidget;
    CVPanelScreenGui screen(&screenWidget);
    QWidget engineWidget;
    CVPanelEngineGui engine(&engineWidget);
    // A property the screen editor lacks belongs to the window editor.
    QObject *gui = screen.metaObject()->indexOfProperty(property) >= 0 ? static_cast<QObject *>(&screen) : &engine;

    const QVariant fresh = gui->property(property);
    // An unmatched write leaves the combo where it was, both in the fresh state and after a listed
    // value has been chosen.
    gui->setProperty(property, unmatched);
    QCOMPARE(gui->property(property), fresh);
    QVERIFY(gui->setProperty(property, first));
    QCOMPARE(gui->property(property), first);
    gui->setProperty(property, unmatched);
    QCOMPARE(gui->property(property), first);
}

void TestCVPanelGui::textFlagsAlwaysZero()
{
    QWidget w;
    CVPanelEngineGui gui(&w);
    // textFlags has no field: writing 0x55 reads back 0, and copying a gadget with flags 7 in and
    // then out overwrites the target's 9 with 0.
    gui.setProperty("textFlags", 0x55);
    QCOMPARE(gui.property("textFlags").toInt(), 0);

    CVPanelEngineConfig engine = CVPanelConfig::defaultConfig().engines().first();
    engine.setTextFlags(7);
    copyFromGadget(&gui, &CVPanelEngineGui::staticMetaObject, &engine, &CVPanelEngineConfig::staticMetaObject,
                   CObject::ClassProperties);
    CVPanelEngineConfig back;
    back.setTextFlags(9);
    copyToGadget(&gui, &CVPanelEngineGui::staticMetaObject, &back, &CVPanelEngineConfig::staticMetaObject,
                 CObject::ClassProperties);
    QCOMPARE(back.textFlags(), 0);
}

void TestCVPanelGui::textFrame_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("read");
    QTest::addColumn<QStringList>("checked");
    // Only the four side bits 1, 2, 4 and 8 are kept: 0x10 reads as 0 and 0x1F as 15, while 5 = 1
    // + 4 checks top and right.
    QTest::newRow("top and right") << 5 << 5 << QStringList({"Сверху", "Справа"});
    QTest::newRow("no side bit") << 0x10 << 0 << QStringList();
    QTest::newRow("all") << 15 << 15 << QStringList({"Сверху", "Слева", "Снизу", "Справа"});
    QTest::newRow("all and more") << 0x1F << 15 << QStringList({"Сверху", "Слева", "Снизу", "Справа"});
}

void TestCVPanelGui::textFrame()
{
    QFETCH(int, written);
    QFETCH(int, read);
    QFETCH(QStringList, checked);
    QWidget w;
    CVPanelEngineGui gui(&w);
    gui.setProperty("textFrame", written);
    QCOMPARE(gui.property("textFrame").toInt(), read);
    CFlagWidget *frames = fieldOf<CFlagWidget>(&gui, "Обрамление");
    QVERIFY(frames);
    QStringList actual;
    // Checked items are collected in model order, the order of the expected lists.
    for (int i = 0; i < frames->count(); ++i) {
        const QModelIndex index = frames->model()->index(i, 0);
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            actual.append(index.data().toString());
    }
    QCOMPARE(actual, checked);
}

void TestCVPanelGui::zeroSizeRect()
{
    QWidget w;
    CVPanelEngineGui gui(&w);
    // A rectangle whose right edge is one less than its left has width 0. Read-back edges follow
    // right = left + width − 1: 5 + 0 − 1 = 4 here, and 10 + 64 − 1 = 73 and 20 + 32 − 1 = 51
    // below.
    gui.setProperty("engineRect", QRect(QPoint(5, 7), QPoint(4, 6)));
    QCOMPARE(fieldOf<QSpinBox>(&gui, "Ширина")->value(), 0);
    QCOMPARE(fieldOf<QSpinBox>(&gui, "Высота")->value(), 0);
    const QRect rect = gui.property("engineRect").toRect();
    QCOMPARE(rect.left(), 5);
    QCOMPARE(rect.right(), 4);
    QCOMPARE(rect.top(), 7);
    QCOMPARE(rect.bottom(), 6);

    gui.setProperty("engineRect", QRect(10, 20, 64, 32));
    QCOMPARE(gui.property("engineRect").toRect(), QRect(QPoint(10, 20), QPoint(73, 51)));
}

void TestCVPanelGui::clampedSpinWrites()
{
    QWidget engineWidget;
    CVPanelEngineGui engine(&engineWidget);
    // Writes outside a spin range are clamped, not rejected: 300 → 255, -4 → 0, 5 → 10. Size
    // components clamp on their own: 5000 → 4096, -1 → 0.
    engine.setProperty("engineId", 300);
    QCOMPARE(engine.property("engineId").toInt(), 255);
    engine.setProperty("animRate", -4);
    QCOMPARE(engine.property("animRate").toInt(), 0);
    QWidget screenWidget;
    CVPanelScreenGui screen(&screenWidget);
    screen.setProperty("blinkRate", 5);
    QCOMPARE(screen.property("blinkRate").toInt(), 10);
    screen.setProperty("screenSize", QSize(5000, -1));
    QCOMPARE(screen.property("screenSize").toSize(), QSize(4096, 0));
}

void TestCVPanelGui::pauseKeepsMilliseconds()
{
    QWidget w;
    CVPanelEngineGui gui(&w);
    // The editor keeps milliseconds: 12345 shows as 12.345 and reads back whole, whereas the
    // gadget stores tenths and would keep 123 of them, that is 12300.
    gui.setProperty("textPause", 12345);
    QCOMPARE(fieldOf<QTimeEdit>(&gui, "Пауза")->text(), QStringLiteral("12.345"));
    QCOMPARE(gui.property("textPause").toInt(), 12345);
}

void TestCVPanelGui::timeEdits_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("read");
    // Values a time cannot hold at all (negative, or a full day of 86400000 ms) are rejected and
    // leave the default. Values past the editor's maximum are clamped to it: 65535 s for the idle
    // timeout and 25.5 s, that is 255 tenths, for the pause.
    QTest::newRow("idle -1") << QByteArray("idleTimeout") << -1 << 300000;
    QTest::newRow("idle 86400000") << QByteArray("idleTimeout") << 86400000 << 300000;
    QTest::newRow("idle 65535 s") << QByteArray("idleTimeout") << 65535000 << 65535000;
    // longer times would wrap in the block's 16 bits of seconds
    QTest::newRow("idle 20 h") << QByteArray("idleTimeout") << 72000000 << 65535000;
    QTest::newRow("pause -1") << QByteArray("textPause") << -1 << 5000;
    QTest::newRow("pause 25.5 s") << QByteArray("textPause") << 25500 << 25500;
    // longer pauses would wrap in the block's byte of tenths
    QTest::newRow("pause 30 s") << QByteArray("textPause") << 30000 << 25500;
}

void TestCVPanelGui::timeEdits()
{
    QFETCH(QByteArray, property);
    QFETCH(int, written);
    QFETCH(int, read);
    QWidget screenWidget;
    CVPanelScreenGui screen(&screenWidget);
    QWidget engineWidget;
    CVPanelEngineGui engine(&engineWidget);
    QObject *gui = screen.metaObject()->indexOfProperty(property) >= 0 ? static_cast<QObject *>(&screen) : &engine;
    gui->setProperty(property, written);
    QCOMPARE(gui->property(property).toInt(), read);
}

void TestCVPanelGui::copyCarriesEveryProperty()
{
    // Values are chosen inside every range and on every list (matrix 0x21, animation 4, font 30,
    // alignment 0x38, listed colours, sides 10, pause 2300 ms in whole tenths), and textFlags
    // stays 0, the only value the editor returns, so clamping or rejection cannot explain a
    // difference.
    CVPanelScreenConfig screen;
    screen.setScreenSize(QSize(128, 64));
    screen.setBlinkRate(55);
    screen.setBrightness(7);
    screen.setIdleTimeout(3600000);
    screen.setMatrixType(0x21);
    QWidget screenWidget;
    CVPanelScreenGui screenGui(&screenWidget);
    QVERIFY(copyFromGadget(&screenGui, &CVPanelScreenGui::staticMetaObject, &screen,
                           &CVPanelScreenConfig::staticMetaObject, CObject::ClassProperties));
    CVPanelScreenConfig screenBack;
    QVERIFY(copyToGadget(&screenGui, &CVPanelScreenGui::staticMetaObject, &screenBack,
                         &CVPanelScreenConfig::staticMetaObject, CObject::ClassProperties));
    const QMetaObject &sm = CVPanelScreenConfig::staticMetaObject;
    // Every declared property of the gadget is compared, read on both gadgets through
    // readOnGadget.
    for (int i = sm.propertyOffset(); i < sm.propertyCount(); ++i)
        QCOMPARE(sm.property(i).readOnGadget(&screenBack), sm.property(i).readOnGadget(&screen));

    CVPanelEngineConfig engine;
    engine.setEngineRect(QRect(3, 4, 50, 20));
    engine.setTextOffset(QPoint(2, 1));
    engine.setEngineId(9);
    engine.setAnimation(4);
    engine.setAnimRate(42);
    engine.setBackColor(Qt::blue);
    engine.setTextColor(Qt::yellow);
    engine.setTextFontIdx(30);
    engine.setTextKerning(5);
    engine.setTextAlign(0x38);
    engine.setTextFrame(10);
    engine.setTextPause(2300);
    engine.setTextSpace(3);
    engine.setFrameColor(Qt::magenta);
    QWidget engineWidget;
    CVPanelEngineGui engineGui(&engineWidget);
    QVERIFY(copyFromGadget(&engineGui, &CVPanelEngineGui::staticMetaObject, &engine,
                           &CVPanelEngineConfig::staticMetaObject, CObject::ClassProperties));
    CVPanelEngineConfig engineBack;
    QVERIFY(copyToGadget(&engineGui, &CVPanelEngineGui::staticMetaObject, &engineBack,
                         &CVPanelEngineConfig::staticMetaObject, CObject::ClassProperties));
    const QMetaObject &em = CVPanelEngineConfig::staticMetaObject;
    for (int i = em.propertyOffset(); i < em.propertyCount(); ++i)
        QCOMPARE(em.property(i).readOnGadget(&engineBack), em.property(i).readOnGadget(&engine));
}

VR_TEST_MAIN(TestCVPanelGui)
#include "tst_cvpanelgui.moc"
