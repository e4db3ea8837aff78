/*
 * Declares the value type for one text window: a copy-on-write handle over a fixed-size block. Its
 * gadget properties have the same names as the window editor's, so the two can be copied through
 * their meta-objects. It can be held in a QVariant and written to a QDataStream.
 */
#pragma once

#include <QColor>
#include <QMetaType>
#include <QPoint>
#include <QRect>
#include <QSharedDataPointer>

class QDataStream;
class CVPanelEngineConfigData;

// One text window of the board, held as the 28-byte little-endian block the controller receives.
class CVPanelEngineConfig
{
    // Supplies the staticMetaObject that CVPanelEnginePage passes when copying between this type
    // and the editor.
    Q_GADGET
    Q_PROPERTY(QRect engineRect READ engineRect WRITE setEngineRect)
    Q_PROPERTY(QPoint textOffset READ textOffset WRITE setTextOffset)
    Q_PROPERTY(int engineId READ engineId WRITE setEngineId)
    Q_PROPERTY(int animation READ animation WRITE setAnimation)
    Q_PROPERTY(int animRate READ animRate WRITE setAnimRate)
    Q_PROPERTY(QColor backColor READ backColor WRITE setBackColor)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(int textFlags READ textFlags WRITE setTextFlags)
    Q_PROPERTY(int textFontIdx READ textFontIdx WRITE setTextFontIdx)
    Q_PROPERTY(int textKerning READ textKerning WRITE setTextKerning)
    Q_PROPERTY(int textAlign READ textAlign WRITE setTextAlign)
    Q_PROPERTY(int textFrame READ textFrame WRITE setTextFrame)
    Q_PROPERTY(int textPause READ textPause WRITE setTextPause)
    Q_PROPERTY(int textSpace READ textSpace WRITE setTextSpace)
    Q_PROPERTY(QColor frameColor READ frameColor WRITE setFrameColor)

public:
    // Size of the block in bytes; CVPanelEngineConfigData sizes its CVPanelBlock with it.
    enum Define { BlockSize = 28 };

    CVPanelEngineConfig();
    CVPanelEngineConfig(const CVPanelEngineConfig &other);
    CVPanelEngineConfig &operator=(const CVPanelEngineConfig &other);
    ~CVPanelEngineConfig();

    // right and bottom are inclusive, as QRect keeps them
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
    int textFlags() const;
    void setTextFlags(int flags);
    int textFontIdx() const;
    void setTextFontIdx(int index);
    int textKerning() const;
    void setTextKerning(int kerning);
    int textAlign() const;
    void setTextAlign(int align);
    int textFrame() const;
    void setTextFrame(int frame);
    // milliseconds; the block keeps tenths of a second
    int textPause() const;
    // Stores milliseconds / 100, so 199 ms becomes 1 and reads back as 100.
    void setTextPause(int milliseconds);
    int textSpace() const;
    void setTextSpace(int spaces);
    QColor frameColor() const;
    void setFrameColor(const QColor &color);

private:
    friend QDataStream &operator<<(QDataStream &stream, const CVPanelEngineConfig &config);
    friend QDataStream &operator>>(QDataStream &stream, CVPanelEngineConfig &config);

    // Copying shares this pointer; only non-const access through it detaches.
    QSharedDataPointer<CVPanelEngineConfigData> d;
};

// Movable because the only member is a shared pointer, which Qt containers may relocate by memory
// copy.
Q_DECLARE_TYPEINFO(CVPanelEngineConfig, Q_MOVABLE_TYPE);

QDataStream &operator<<(QDataStream &stream, const CVPanelEngineConfig &config);
QDataStream &operator>>(QDataStream &stream, CVPanelEngineConfig &config);

// Lets the type travel in a QVariant, as the config property of CVPanelEnginePage requires.
Q_DECLARE_METATYPE(CVPanelEngineConfig)
