#pragma once

#include <QImage>

// The picture reduced to the board palette by Floyd-Steinberg error diffusion: an Indexed8 picture of the
// same size whose pixels are panel colour bytes; a null picture when there are no pixels, or when memory runs out.
QImage toPanelImage(const QImage &image);
