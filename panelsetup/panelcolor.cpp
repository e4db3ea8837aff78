/*
 * Converts between QColor and the board's colour byte, and builds the palette of all 256 bytes.
 */
#include "panelcolor.h"

int panelColorByte(const QColor &color)
{
    // For (200, 100, 50), 0xC0 | 0x08 | 0x00 gives 0xC8, which panelByteColor turns back into pure
    // red.
    return (color.red() & 0xC0) | ((color.green() >> 3) & 0x18) | ((color.blue() >> 6) & 0x03);
}

QColor panelByteColor(int colorByte)
{
    QColor color(0, 0, 0);
    if (colorByte & 0x80)
        color.setRed(255);
    if (colorByte & 0x10)
        color.setGreen(255);
    if (colorByte & 0x02)
        color.setBlue(255);
    return color;
}

QVector<QRgb> panelColorTable()
{
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(((i >> 6) & 3) * 0x55, ((i >> 3) & 3) * 0x55, (i & 3) * 0x55);
    return table;
}
