/*
 * Builds the screen settings form as a grid of labelled fields and ties each Q_PROPERTY to one
 * widget. The getters read the widget's current value and the setters write to it, and the layout
 * keeps no copy of its own. Each widget is created with the layout's parent widget as its Qt
 * parent, so that widget owns it. A value outside a spin box's range is brought into range by the
 * spin box itself.
 */
#include "cvpanelscreengui.h"

#include "ccombobox.h"
#include "panelguiutils.h"

CVPanelScreenGui::CVPanelScreenGui(QWidget *parent) : CGridLayout(parent)
{
    // Ranges and starting values: width and height run 0 to 4096 and start at 32 x 16, blink runs
    // 10 to 250 from 100, and brightness runs 0 to 15 from 15.
    widthSpin = panelSpinBox(parent, 0, 4096, 32);
    heightSpin = panelSpinBox(parent, 0, 4096, 16);
    matrixCombo = new CComboBox(parent);
    // the module names stand as their makers give them
    matrixCombo->addItem(QStringLiteral("Hub75 Qiangli Q6E8V3 64x32"), 0x20);
    matrixCombo->addItem(QStringLiteral("Hub75 JCai P4 64x32"), 0x21);
    blinkSpin = panelSpinBox(parent, 10, 250, 100);
    brightnessSpin = panelSpinBox(parent, 0, 15, 15);
    // 65535 s, the most the screen block's idle timeout holds
    idleEdit = panelTimeEdit(parent, QStringLiteral("HH:mm:ss"), 300000, 65535000);

    addLabel(tr("Ширина"), 0, 0);
    addWidget(widthSpin, 0, 1);
    addLabel(tr("Высота"), 1, 0);
    addWidget(heightSpin, 1, 1);
    addLabel(tr("Тип матрицы"), 2, 0);
    addWidget(matrixCombo, 2, 1);

    // Column 2 holds the separator between the left labels and fields (columns 0 and 1) and the
    // right ones (columns 3 and 4), with a row span of -1.
    addWidget(panelSeparator(parent), 0, 2, -1, 1);

    addLabel(tr("Частота мигания сГц"), 0, 3);
    addWidget(blinkSpin, 0, 4);
    addLabel(tr("Яркость экрана"), 1, 3);
    addWidget(brightnessSpin, 1, 4);
    addLabel(tr("Таймаут бездействия"), 2, 3);
    addWidget(idleEdit, 2, 4);
}

CVPanelScreenGui::~CVPanelScreenGui() = default;

QSize CVPanelScreenGui::screenSize() const
{
    return QSize(widthSpin->value(), heightSpin->value());
}

void CVPanelScreenGui::setScreenSize(const QSize &size)
{
    widthSpin->setValue(size.width());
    heightSpin->setValue(size.height());
}

int CVPanelScreenGui::blinkRate() const
{
    return blinkSpin->value();
}

void CVPanelScreenGui::setBlinkRate(int rate)
{
    blinkSpin->setValue(rate);
}

int CVPanelScreenGui::brightness() const
{
    return brightnessSpin->value();
}

void CVPanelScreenGui::setBrightness(int brightness)
{
    brightnessSpin->setValue(brightness);
}

int CVPanelScreenGui::idleTimeout() const
{
    // Milliseconds since midnight of the shown time: the default 00:05:00 gives 300000, and the
    // largest allowed time, 18:12:15, gives 65535000.
    return idleEdit->time().msecsSinceStartOfDay();
}

void CVPanelScreenGui::setIdleTimeout(int milliseconds)
{
    // a time outside the day is ignored, one past the longest the block holds is clamped
    idleEdit->setTime(QTime::fromMSecsSinceStartOfDay(milliseconds));
}

int CVPanelScreenGui::matrixType() const
{
    // The item data given in the constructor, as an int; setMatrixType selects an item by that
    // same value.
    return matrixCombo->currentData().toInt();
}

void CVPanelScreenGui::setMatrixType(int type)
{
    matrixCombo->setCurrentData(type);
}
