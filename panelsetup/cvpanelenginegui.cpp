/*
 * Lays out the editor of one text window as a two-half grid of labelled spin boxes, combo boxes, a
 * side checklist and a time edit. Each property is read from or written to its own widget
 * directly. Combo boxes hold the stored value as item data, so getters return currentData and
 * setters select by data. The rectangle is shown as position and size, while the config keeps
 * inclusive corners, so setEngineRect converts and engineRect rebuilds a QRect from position and
 * size.
 */
#include "cvpanelenginegui.h"

#include "ccombobox.h"
#include "cflagwidget.h"
#include "panelguiutils.h"

#include <QLabel>

namespace {

// Fills a combo from items, each label paired with its data, and selects the entry whose data
// equals value.
CComboBox *comboBox(QWidget *parent, const QMap<QString, QVariant> &items, const QVariant &value)
{
    auto *combo = new CComboBox(parent);
    combo->addItems(items);
    combo->setCurrentData(value);
    return combo;
}

// data that is not a colour and does not convert to one gives an invalid colour
QColor comboColor(const CComboBox *combo)
{
    return qvariant_cast<QColor>(combo->currentData());
}

} // namespace

CVPanelEngineGui::CVPanelEngineGui(QWidget *parent) : CGridLayout(parent)
{
    // A QMap keeps its entries sorted by label, not in the order written here. This one map feeds
    // all three colour combos.
    const QMap<QString, QVariant> colors = {{tr("Белый"), QColor(Qt::white)},     {tr("Голубой"), QColor(Qt::cyan)},
                                            {tr("Желный"), QColor(Qt::yellow)},   {tr("Зеленый"), QColor(Qt::green)},
                                            {tr("Красный"), QColor(Qt::red)},     {tr("Синий"), QColor(Qt::blue)},
                                            {tr("Фиолет."), QColor(Qt::magenta)}, {tr("Черный"), QColor(Qt::black)}};
    // Each map pairs the label shown with the value the window block stores for it.
    const QMap<QString, QVariant> aligns = {{tr("Налево"), 0x37}, {tr("Направо"), 0x39}, {tr("По центру"), 0x38}};
    const QMap<QString, QVariant> animations = {
        {tr("Бегущая строка"), 2}, {tr("Движение вверх"), 4}, {tr("Движение вниз"), 3}, {tr("Неподвижно"), 1}};
    const QMap<QString, QVariant> fonts = {
        {tr("Arial16"), 18},         {tr("Arial16Full"), 19},     {tr("Arial32"), 22},
        {tr("Arial32Full"), 23},     {tr("Narrow16"), 26},        {tr("Narrow16Full"), 27},
        {tr("Narrow32"), 30},        {tr("Narrow32Full"), 31},    {tr("Terminal10"), 12},
        {tr("Terminal8"), 11},       {tr("TimesStd12"), 9},       {tr("TimesStd16"), 10},
        {tr("TimesStd8"), 8},        {tr("Дополнительный 1"), 4}, {tr("Дополнительный 2"), 5},
        {tr("Дополнительный 3"), 6}, {tr("Дополнительный 4"), 7}, {tr("По умолчанию 1"), 0},
        {tr("По умолчанию 2"), 1},   {tr("По умолчанию 3"), 2},   {tr("По умолчанию 4"), 3}};

    // Left half: labels in grid column 0, widgets in column 1.
    const Qt::Alignment labelAlign = Qt::AlignLeft | Qt::AlignTop;
    // 0 to 255 matches the one-byte window address.
    idSpin = panelSpinBox(parent, 0, 255, 0);
    addLabel(tr("Адрес"), 0, 0, labelAlign);
    addWidget(idSpin, 0, 1);
    // With every coordinate at most 4096, x plus width minus 1 stays within the signed 16-bit
    // fields the config stores.
    xSpin = panelSpinBox(parent, 0, 4096, 0);
    addLabel(tr("Положение X"), 1, 0, labelAlign);
    addWidget(xSpin, 1, 1);
    ySpin = panelSpinBox(parent, 0, 4096, 0);
    addLabel(tr("Положение Y"), 2, 0, labelAlign);
    addWidget(ySpin, 2, 1);
    // Defaults of 32 by 16 at position 0 give a rect whose right is 31 and bottom 15.
    widthSpin = panelSpinBox(parent, 0, 4096, 32);
    addLabel(tr("Ширина"), 3, 0, labelAlign);
    addWidget(widthSpin, 3, 1);
    heightSpin = panelSpinBox(parent, 0, 4096, 16);
    addLabel(tr("Высота"), 4, 0, labelAlign);
    addWidget(heightSpin, 4, 1);
    textXSpin = panelSpinBox(parent, 0, 4096, 0);
    addLabel(tr("Поз. текста X"), 5, 0, labelAlign);
    addWidget(textXSpin, 5, 1);
    textYSpin = panelSpinBox(parent, 0, 4096, 0);
    addLabel(tr("Поз. текста Y"), 6, 0, labelAlign);
    addWidget(textYSpin, 6, 1);

    // Each side is a distinct bit (1, 2, 4, 8), so any set of sides fits in the one frame byte; as
    // a mask, top and left are 3.
    const QMap<QString, QVariant> sides = {{tr("Сверху"), 1}, {tr("Слева"), 2}, {tr("Снизу"), 8}, {tr("Справа"), 4}};
    frameList = new CFlagWidget(parent);
    frameList->addItems(sides);
    // the list takes whatever room the rows beside it leave
    frameList->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    addLabel(tr("Обрамление"), 7, 0, labelAlign);
    // A row span of -1 stretches the list from row 7 to the last row of column 1.
    addWidget(frameList, 7, 1, -1, 1);

    // Column 2 holds a separator spanning all rows between the two halves.
    addWidget(panelSeparator(parent), 0, 2, -1, 1);

    // Right half: labels in column 3, widgets in column 4; each default is selected by its data.
    animationCombo = comboBox(parent, animations, 1);
    addLabel(tr("Анимация"), 0, 3, labelAlign);
    addWidget(animationCombo, 0, 4);
    speedSpin = panelSpinBox(parent, 0, 100, 15);
    addLabel(tr("Скорость"), 1, 3, labelAlign);
    addWidget(speedSpin, 1, 4);
    backColorCombo = comboBox(parent, colors, QColor(Qt::black));
    addLabel(tr("Цвет фона"), 2, 3, labelAlign);
    addWidget(backColorCombo, 2, 4);
    textColorCombo = comboBox(parent, colors, QColor(Qt::white));
    addLabel(tr("Цвет текста"), 3, 3, labelAlign);
    addWidget(textColorCombo, 3, 4);
    frameColorCombo = comboBox(parent, colors, QColor(Qt::white));
    addLabel(tr("Цвет рамки"), 4, 3, labelAlign);
    addWidget(frameColorCombo, 4, 4);
    fontCombo = comboBox(parent, fonts, 18);
    addLabel(tr("Шрифт"), 5, 3, labelAlign);
    addWidget(fontCombo, 5, 4);
    kerningSpin = panelSpinBox(parent, 0, 64, 2);
    addLabel(tr("Кернинг"), 6, 3, labelAlign);
    addWidget(kerningSpin, 6, 4);
    alignCombo = comboBox(parent, aligns, 0x37);
    addLabel(tr("Выравнивание"), 7, 3, labelAlign);
    addWidget(alignCombo, 7, 4);
    // 25.5 s, the most the window block's pause byte holds
    pauseEdit = panelTimeEdit(parent, QStringLiteral("ss.zzz"), 5000, 25500);
    addLabel(tr("Пауза"), 8, 3, labelAlign);
    addWidget(pauseEdit, 8, 4);
    // 0 to 250 stays within the spaces byte.
    spacesSpin = panelSpinBox(parent, 0, 250, 0);
    addLabel(tr("Пробелы"), 9, 3, labelAlign);
    addWidget(spacesSpin, 9, 4);
    addLabel(QString(), 10, 3, labelAlign);
}

CVPanelEngineGui::~CVPanelEngineGui() = default;

QRect CVPanelEngineGui::engineRect() const
{
    // Position and size form the QRect, so x 0 with width 32 gives right 31, which the config
    // stores as the right coordinate.
    return QRect(xSpin->value(), ySpin->value(), widthSpin->value(), heightSpin->value());
}

void CVPanelEngineGui::setEngineRect(const QRect &rect)
{
    xSpin->setValue(rect.left());
    ySpin->setValue(rect.top());
    // The inclusive corners turn back into a size: right 31 minus left 0 plus 1 is 32.
    widthSpin->setValue(rect.right() - rect.left() + 1);
    heightSpin->setValue(rect.bottom() - rect.top() + 1);
}

QPoint CVPanelEngineGui::textOffset() const
{
    return QPoint(textXSpin->value(), textYSpin->value());
}

void CVPanelEngineGui::setTextOffset(const QPoint &offset)
{
    textXSpin->setValue(offset.x());
    textYSpin->setValue(offset.y());
}

int CVPanelEngineGui::engineId() const
{
    return idSpin->value();
}

void CVPanelEngineGui::setEngineId(int id)
{
    idSpin->setValue(id);
}

int CVPanelEngineGui::animation() const
{
    return animationCombo->currentData().toInt();
}

void CVPanelEngineGui::setAnimation(int animation)
{
    animationCombo->setCurrentData(animation);
}

int CVPanelEngineGui::animRate() const
{
    return speedSpin->value();
}

void CVPanelEngineGui::setAnimRate(int rate)
{
    speedSpin->setValue(rate);
}

QColor CVPanelEngineGui::backColor() const
{
    return comboColor(backColorCombo);
}

void CVPanelEngineGui::setBackColor(const QColor &color)
{
    backColorCombo->setCurrentData(color);
}

QColor CVPanelEngineGui::textColor() const
{
    return comboColor(textColorCombo);
}

void CVPanelEngineGui::setTextColor(const QColor &color)
{
    textColorCombo->setCurrentData(color);
}

int CVPanelEngineGui::textFontIdx() const
{
    return fontCombo->currentData().toInt();
}

void CVPanelEngineGui::setTextFontIdx(int index)
{
    fontCombo->setCurrentData(index);
}

int CVPanelEngineGui::textKerning() const
{
    return kerningSpin->value();
}

void CVPanelEngineGui::setTextKerning(int kerning)
{
    kerningSpin->setValue(kerning);
}

int CVPanelEngineGui::textAlign() const
{
    return alignCombo->currentData().toInt();
}

void CVPanelEngineGui::setTextAlign(int align)
{
    alignCombo->setCurrentData(align);
}

int CVPanelEngineGui::textFrame() const
{
    // The checked sides as one value, which the config keeps in its frame byte.
    return frameList->checkedFlags();
}

void CVPanelEngineGui::setTextFrame(int frame)
{
    frameList->setCheckedFlags(frame);
}

int CVPanelEngineGui::textPause() const
{
    // The edit's time since midnight is the pause in milliseconds, so 5.5 s reads as 5500.
    return pauseEdit->time().msecsSinceStartOfDay();
}

void CVPanelEngineGui::setTextPause(int milliseconds)
{
    // a time outside the day is ignored, one past the longest the block holds is clamped
    pauseEdit->setTime(QTime::fromMSecsSinceStartOfDay(milliseconds));
}

int CVPanelEngineGui::textSpace() const
{
    return spacesSpin->value();
}

void CVPanelEngineGui::setTextSpace(int spaces)
{
    spacesSpin->setValue(spaces);
}

QColor CVPanelEngineGui::frameColor() const
{
    return comboColor(frameColorCombo);
}

void CVPanelEngineGui::setFrameColor(const QColor &color)
{
    frameColorCombo->setCurrentData(color);
}
