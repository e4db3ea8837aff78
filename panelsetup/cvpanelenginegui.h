/*
 * Declares the window editor as a grid layout whose properties carry the same names and types as
 * CVPanelEngineConfig, so a page can copy between the two through their meta-objects. Every
 * property except textFlags is backed by one widget member, which the constructor creates and
 * places.
 */
#pragma once

#include "cgridlayout.h"

#include <QColor>
#include <QPoint>
#include <QRect>

class CComboBox;
class CFlagWidget;
class QSpinBox;
class QTimeEdit;

// Editor of one text window, with the properties of CVPanelEngineConfig read from and written to its widgets.
class CVPanelEngineGui : public CGridLayout
{
    Q_OBJECT
    Q_PROPERTY(QRect engineRect READ engineRect WRITE setEngineRect STORED true)
    Q_PROPERTY(QPoint textOffset READ textOffset WRITE setTextOffset STORED true)
    Q_PROPERTY(int engineId READ engineId WRITE setEngineId STORED true)
    Q_PROPERTY(int animation READ animation WRITE setAnimation STORED true)
    Q_PROPERTY(int animRate READ animRate WRITE setAnimRate STORED true)
    Q_PROPERTY(QColor backColor READ backColor WRITE setBackColor STORED true)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor STORED true)
    Q_PROPERTY(int textFlags READ textFlags WRITE setTextFlags STORED true)
    Q_PROPERTY(int textFontIdx READ textFontIdx WRITE setTextFontIdx STORED true)
    Q_PROPERTY(int textKerning READ textKerning WRITE setTextKerning STORED true)
    Q_PROPERTY(int textAlign READ textAlign WRITE setTextAlign STORED true)
    Q_PROPERTY(int textFrame READ textFrame WRITE setTextFrame STORED true)
    Q_PROPERTY(int textPause READ textPause WRITE setTextPause STORED true)
    Q_PROPERTY(int textSpace READ textSpace WRITE setTextSpace STORED true)
    Q_PROPERTY(QColor frameColor READ frameColor WRITE setFrameColor STORED true)

public:
    // parent is the widget the layout and all its widgets are created on.
    explicit CVPanelEngineGui(QWidget *parent);
    ~CVPanelEngineGui() override;

    QRect engineRect() const;
    void setEngineRect(const QRect &rect);
    QPoint textOffset() const;
    void setTextOffset(const QPoint &offset);
    int engineId() const;
    void setEngineId(int id);
    int animation() const;
    void setAnimation(int animation);
    int animRate() const;
    void setAnimRate(int rate);
    QColor backColor() const;
    void setBackColor(const QColor &color);
    QColor textColor() const;
    void setTextColor(const QColor &color);
    // no widget edits the text flags
    int textFlags() const { return 0; }
    void setTextFlags(int) {}
    int textFontIdx() const;
    void setTextFontIdx(int index);
    int textKerning() const;
    void setTextKerning(int kerning);
    int textAlign() const;
    void setTextAlign(int align);
    int textFrame() const;
    void setTextFrame(int frame);
    // Milliseconds; the config keeps only tenths of a second.
    int textPause() const;
    void setTextPause(int milliseconds);
    int textSpace() const;
    void setTextSpace(int spaces);
    QColor frameColor() const;
    void setFrameColor(const QColor &color);

private:
    QSpinBox *idSpin;
    QSpinBox *xSpin;
    QSpinBox *ySpin;
    QSpinBox *widthSpin;
    QSpinBox *heightSpin;
    QSpinBox *textXSpin;
    QSpinBox *textYSpin;
    // Checklist of frame sides; its checked flags are the textFrame value.
    CFlagWidget *frameList;
    CComboBox *animationCombo;
    QSpinBox *speedSpin;
    CComboBox *backColorCombo;
    CComboBox *textColorCombo;
    CComboBox *frameColorCombo;
    CComboBox *fontCombo;
    QSpinBox *kerningSpin;
    CComboBox *alignCombo;
    // Holds the pause as a time of day, whose milliseconds since midnight are the value.
    QTimeEdit *pauseEdit;
    QSpinBox *spacesSpin;
};
