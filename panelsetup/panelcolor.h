#pragma once

#include <QColor>
#include <QRgb>
#include <QVector>

// The board's one-byte colour: red level in bits 7-6, green in 4-3, blue in 1-0,
// each level L standing for the channel value L * 0x55.

// each channel keeps its top two bits; bits 5 and 2 come out 0
int panelColorByte(const QColor &color);
// only the high bit of each level counts: one of eight opaque colours
QColor panelByteColor(int colorByte);
// the 256 opaque colours of the colour bytes, entry i for byte i
QVector<QRgb> panelColorTable();
