/*
 * Stores the screen settings at fixed offsets of a 12-byte CVPanelBlock and streams that block,
 * sharing it copy-on-write between copies. Width and height are signed 16-bit words, the idle
 * timeout an unsigned word in whole seconds, and the rest single bytes.
 */
#include "cvpanelscreenconfig.h"

#include "panelblock.h"

class CVPanelScreenConfigData : public QSharedData
{
public:
    CVPanelBlock<CVPanelScreenConfig::BlockSize> block;
};

namespace {

// Byte offsets into the block; byte 7 and bytes 10 and 11 have no accessor.
enum Offset { WidthAt = 0, HeightAt = 2, MatrixAt = 4, BlinkAt = 5, BrightnessAt = 6, IdleAt = 8 };

// first made by the static initialiser in cvpanelconfig.cpp; shared by every default value
const QSharedDataPointer<CVPanelScreenConfigData> &defaultData()
{
    static const QSharedDataPointer<CVPanelScreenConfigData> data(new CVPanelScreenConfigData);
    return data;
}

} // namespace

CVPanelScreenConfig::CVPanelScreenConfig() : d(defaultData()) {}

CVPanelScreenConfig::CVPanelScreenConfig(const CVPanelScreenConfig &other) = default;

CVPanelScreenConfig &CVPanelScreenConfig::operator=(const CVPanelScreenConfig &other) = default;

CVPanelScreenConfig::~CVPanelScreenConfig() = default;

QSize CVPanelScreenConfig::screenSize() const
{
    return QSize(d->block.s16(WidthAt), d->block.s16(HeightAt));
}

void CVPanelScreenConfig::setScreenSize(const QSize &size)
{
    d->block.set16(WidthAt, size.width());
    d->block.set16(HeightAt, size.height());
}

int CVPanelScreenConfig::blinkRate() const
{
    return d->block.u8(BlinkAt);
}

void CVPanelScreenConfig::setBlinkRate(int rate)
{
    d->block.setU8(BlinkAt, rate);
}

int CVPanelScreenConfig::brightness() const
{
    return d->block.u8(BrightnessAt);
}

void CVPanelScreenConfig::setBrightness(int brightness)
{
    d->block.setU8(BrightnessAt, brightness);
}

int CVPanelScreenConfig::idleTimeout() const
{
    // Example: a stored 30 reads as 30000 ms; the largest stored value is 65535.
    return d->block.u16(IdleAt) * 1000;
}

void CVPanelScreenConfig::setIdleTimeout(int milliseconds)
{
    // Integer division drops the remainder, so 1999 ms stores 1 and reads back as 1000.
    d->block.set16(IdleAt, milliseconds / 1000);
}

int CVPanelScreenConfig::matrixType() const
{
    return d->block.u8(MatrixAt);
}

void CVPanelScreenConfig::setMatrixType(int type)
{
    d->block.setU8(MatrixAt, type);
}

QDataStream &operator<<(QDataStream &stream, const CVPanelScreenConfig &config)
{
    config.d->block.writeTo(stream);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, CVPanelScreenConfig &config)
{
    config.d->block.readFrom(stream);
    return stream;
}
