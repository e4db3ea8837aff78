#pragma once

#include "ciorequestqueue.h"

#include <QByteArray>
#include <QImage>

// The two characters of an upload's closing command: the letter says whether text may be shown over the
// picture ('z') or not ('y'), the case whether the controller keeps the picture (upper) or not (lower).
QByteArray panelImageClosingCommand(bool text, bool save);

// The protocol 9 requests of one upload of a picture converted by toPanelImage: one "x!" request for each piece
// of its pixel stream, then the closing request, all without parent.
CIORequestList panelImageRequests(const QImage &panelImage, bool text, bool save);
