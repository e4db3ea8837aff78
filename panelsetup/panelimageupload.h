#pragma once

#include "ciorequestqueue.h"

#include <QByteArray>
#include <QImage>

// The 8 bytes that open every command of an upload: width, height, 3, 0 and the offset, little-endian, each
// 16-bit field with the low bits of its number.
QByteArray panelImageHeader(int width, int height, qint64 offset);

// The two characters of an upload's closing command: the letter says whether text may be shown over the
// picture ('z') or not ('y'), the case whether the controller keeps the picture (upper) or not (lower).
QByteArray panelImageClosingCommand(bool text, bool save);

// The requests of one upload of a picture converted by toPanelImage, both without parent: a CVPanelImageQueue
// that sends one "x!" command for each piece of the picture's pixel stream, then the protocol 9 closing request.
// An empty list when memory runs out.
CIORequestList panelImageRequests(const QImage &panelImage, bool text, bool save);
