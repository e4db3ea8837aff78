/*
 * Declares the screen settings value: a copy-on-write handle over a fixed-size block, with a
 * gadget property for each setting and QDataStream operators that move the raw block.
 */
#pragma once

#include <QMetaType>
#include <QSharedDataPointer>
#include <QSize>

class QDataStream;
class CVPanelScreenConfigData;

// The board's screen settings, held as the 12-byte little-endian block the controller receives.
class CVPanelScreenConfig
{
    Q_GADGET
    Q_PROPERTY(QSize screenSize READ screenSize WRITE setScreenSize)
    Q_PROPERTY(int blinkRate READ blinkRate WRITE setBlinkRate)
    Q_PROPERTY(int brightness READ brightness WRITE setBrightness)
    Q_PROPERTY(int idleTimeout READ idleTimeout WRITE setIdleTimeout)
    Q_PROPERTY(int matrixType READ matrixType WRITE setMatrixType)

public:
    // Size of the block in bytes; CVPanelScreenConfigData sizes its CVPanelBlock with it.
    enum Define { BlockSize = 12 };

    CVPanelScreenConfig();
    CVPanelScreenConfig(const CVPanelScreenConfig &other);
    CVPanelScreenConfig &operator=(const CVPanelScreenConfig &other);
    ~CVPanelScreenConfig();

    QSize screenSize() const;
    void setScreenSize(const QSize &size);
    int blinkRate() const;
    void setBlinkRate(int rate);
    int brightness() const;
    void setBrightness(int brightness);
    // milliseconds; the block keeps whole seconds
    int idleTimeout() const;
    void setIdleTimeout(int milliseconds);
    int matrixType() const;
    void setMatrixType(int type);

private:
    friend QDataStream &operator<<(QDataStream &stream, const CVPanelScreenConfig &config);
    friend QDataStream &operator>>(QDataStream &stream, CVPanelScreenConfig &config);

    QSharedDataPointer<CVPanelScreenConfigData> d;
};

// Movable because the only member is a shared pointer.
Q_DECLARE_TYPEINFO(CVPanelScreenConfig, Q_MOVABLE_TYPE);

QDataStream &operator<<(QDataStream &stream, const CVPanelScreenConfig &config);
QDataStream &operator>>(QDataStream &stream, CVPanelScreenConfig &config);

Q_DECLARE_METATYPE(CVPanelScreenConfig)
