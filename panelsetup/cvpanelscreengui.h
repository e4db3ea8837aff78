/*
 * Declares the screen settings layout, whose five stored properties hold the values of the form.
 * Each property is backed by one widget pointer below, and its getter and setter only pass values
 * to and from that widget.
 */
#pragma once

#include "cgridlayout.h"

#include <QSize>

class CComboBox;
class QSpinBox;
class QTimeEdit;

// Editor of the screen settings, with the properties of CVPanelScreenConfig read from and written to its widgets.
class CVPanelScreenGui : public CGridLayout
{
    Q_OBJECT
    Q_PROPERTY(QSize screenSize READ screenSize WRITE setScreenSize STORED true)
    Q_PROPERTY(int blinkRate READ blinkRate WRITE setBlinkRate STORED true)
    Q_PROPERTY(int brightness READ brightness WRITE setBrightness STORED true)
    Q_PROPERTY(int idleTimeout READ idleTimeout WRITE setIdleTimeout STORED true)
    Q_PROPERTY(int matrixType READ matrixType WRITE setMatrixType STORED true)

public:
    explicit CVPanelScreenGui(QWidget *parent);
    ~CVPanelScreenGui() override;

    QSize screenSize() const;
    void setScreenSize(const QSize &size);
    int blinkRate() const;
    void setBlinkRate(int rate);
    int brightness() const;
    void setBrightness(int brightness);
    int idleTimeout() const;
    void setIdleTimeout(int milliseconds);
    int matrixType() const;
    void setMatrixType(int type);

private:
    // Created by the constructor and owned by the parent widget passed to it, not by this layout.
    QSpinBox *widthSpin;
    QSpinBox *heightSpin;
    CComboBox *matrixCombo;
    QSpinBox *blinkSpin;
    QSpinBox *brightnessSpin;
    QTimeEdit *idleEdit;
};
