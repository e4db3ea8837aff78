/*
 * Stores each window setting at a fixed offset of a 28-byte CVPanelBlock: rectangle and text
 * offset as 16-bit words, every other setting as one byte. The block is streamed with writeTo and
 * readFrom. Values share their block copy-on-write: const getters read the shared data, while
 * setters and operator>> go through the non-const d and so detach a private copy first. Colours
 * pass through panelColorByte and panelByteColor, and the pause is scaled between milliseconds and
 * tenths of a second.
 */
#include "cvpanelengineconfig.h"

#include "panelblock.h"
#include "panelcolor.h"

// Holds only the block; QSharedData supplies the reference count that QSharedDataPointer uses to
// decide when to copy.
class CVPanelEngineConfigData : public QSharedData
{
public:
    CVPanelBlock<CVPanelEngineConfig::BlockSize> block;
};

namespace {

// Byte offsets into the block. Offsets 0 to 11 are six signed 16-bit words and 12 to 24 are single
// bytes; no accessor touches bytes 25 to 27.
enum Offset {
    LeftAt = 0,
    TopAt = 2,
    RightAt = 4,
    BottomAt = 6,
    OffsetXAt = 8,
    OffsetYAt = 10,
    IdAt = 12,
    AnimationAt = 13,
    AnimRateAt = 14,
    BackColorAt = 15,
    TextColorAt = 16,
    FlagsAt = 17,
    FontAt = 18,
    KerningAt = 19,
    AlignAt = 20,
    FrameAt = 21,
    PauseAt = 22,
    SpaceAt = 23,
    FrameColorAt = 24
};

// first made by the static initialiser in cvpanelconfig.cpp; shared by every default value
const QSharedDataPointer<CVPanelEngineConfigData> &defaultData()
{
    static const QSharedDataPointer<CVPanelEngineConfigData> data(new CVPanelEngineConfigData);
    return data;
}

} // namespace

// Every default-constructed value points at the same shared data, so making one allocates nothing
// until a setter detaches it.
CVPanelEngineConfig::CVPanelEngineConfig() : d(defaultData()) {}

CVPanelEngineConfig::CVPanelEngineConfig(const CVPanelEngineConfig &other) = default;

CVPanelEngineConfig &CVPanelEngineConfig::operator=(const CVPanelEngineConfig &other) = default;

CVPanelEngineConfig::~CVPanelEngineConfig() = default;

QRect CVPanelEngineConfig::engineRect() const
{
    // The two stored corners become QRect's top-left and bottom-right, so left 0 and right 31 give
    // a width of 32.
    return QRect(QPoint(d->block.s16(LeftAt), d->block.s16(TopAt)),
                 QPoint(d->block.s16(RightAt), d->block.s16(BottomAt)));
}

void CVPanelEngineConfig::setEngineRect(const QRect &rect)
{
    // Example: a rect at x 10 with width 32 stores left 10 and right 41.
    d->block.set16(LeftAt, rect.left());
    d->block.set16(TopAt, rect.top());
    d->block.set16(RightAt, rect.right());
    d->block.set16(BottomAt, rect.bottom());
}

QPoint CVPanelEngineConfig::textOffset() const
{
    return QPoint(d->block.s16(OffsetXAt), d->block.s16(OffsetYAt));
}

void CVPanelEngineConfig::setTextOffset(const QPoint &offset)
{
    d->block.set16(OffsetXAt, offset.x());
    d->block.set16(OffsetYAt, offset.y());
}

int CVPanelEngineConfig::engineId() const
{
    // Read as an unsigned byte, so the id is always 0 to 255.
    return d->block.u8(IdAt);
}

void CVPanelEngineConfig::setEngineId(int id)
{
    d->block.setU8(IdAt, id);
}

int CVPanelEngineConfig::animation() const
{
    return d->block.u8(AnimationAt);
}

void CVPanelEngineConfig::setAnimation(int animation)
{
    d->block.setU8(AnimationAt, animation);
}

int CVPanelEngineConfig::animRate() const
{
    return d->block.u8(AnimRateAt);
}

void CVPanelEngineConfig::setAnimRate(int rate)
{
    d->block.setU8(AnimRateAt, rate);
}

QColor CVPanelEngineConfig::backColor() const
{
    // Each colour is held as one byte: panelColorByte turns the QColor into that byte and
    // panelByteColor turns it back.
    return panelByteColor(d->block.u8(BackColorAt));
}

void CVPanelEngineConfig::setBackColor(const QColor &color)
{
    d->block.setU8(BackColorAt, panelColorByte(color));
}

QColor CVPanelEngineConfig::textColor() const
{
    return panelByteColor(d->block.u8(TextColorAt));
}

void CVPanelEngineConfig::setTextColor(const QColor &color)
{
    d->block.setU8(TextColorAt, panelColorByte(color));
}

int CVPanelEngineConfig::textFlags() const
{
    return d->block.u8(FlagsAt);
}

void CVPanelEngineConfig::setTextFlags(int flags)
{
    d->block.setU8(FlagsAt, flags);
}

int CVPanelEngineConfig::textFontIdx() const
{
    return d->block.u8(FontAt);
}

void CVPanelEngineConfig::setTextFontIdx(int index)
{
    d->block.setU8(FontAt, index);
}

int CVPanelEngineConfig::textKerning() const
{
    return d->block.u8(KerningAt);
}

void CVPanelEngineConfig::setTextKerning(int kerning)
{
    d->block.setU8(KerningAt, kerning);
}

int CVPanelEngineConfig::textAlign() const
{
    return d->block.u8(AlignAt);
}

void CVPanelEngineConfig::setTextAlign(int align)
{
    d->block.setU8(AlignAt, align);
}

int CVPanelEngineConfig::textFrame() const
{
    return d->block.u8(FrameAt);
}

void CVPanelEngineConfig::setTextFrame(int frame)
{
    d->block.setU8(FrameAt, frame);
}

int CVPanelEngineConfig::textPause() const
{
    // Example: a stored 50 reads as 5000 ms, and the largest byte, 255, gives 25500.
    return d->block.u8(PauseAt) * 100;
}

void CVPanelEngineConfig::setTextPause(int milliseconds)
{
    // Integer division drops the remainder, so 5050 ms and 5099 ms both store 50 and read back as
    // 5000.
    d->block.setU8(PauseAt, milliseconds / 100);
}

int CVPanelEngineConfig::textSpace() const
{
    return d->block.u8(SpaceAt);
}

void CVPanelEngineConfig::setTextSpace(int spaces)
{
    d->block.setU8(SpaceAt, spaces);
}

QColor CVPanelEngineConfig::frameColor() const
{
    return panelByteColor(d->block.u8(FrameColorAt));
}

void CVPanelEngineConfig::setFrameColor(const QColor &color)
{
    d->block.setU8(FrameColorAt, panelColorByte(color));
}

QDataStream &operator<<(QDataStream &stream, const CVPanelEngineConfig &config)
{
    // A const config reaches the const d, so writing out never detaches the shared data.
    config.d->block.writeTo(stream);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, CVPanelEngineConfig &config)
{
    // The non-const d detaches first, so reading into a copy of the default value leaves the
    // shared default unchanged.
    config.d->block.readFrom(stream);
    return stream;
}
