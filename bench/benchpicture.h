#pragma once

#include <QImage>

// A smooth picture with some grain, like a photograph, so the error diffusion has real work on
// every pixel.
inline QImage benchPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 2048;
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            const int grain = int(state >> 28) - 8;
            line[x] = qRgb(qBound(0, x / 8 + grain, 255), qBound(0, y / 8 + grain, 255),
                           qBound(0, (x + y) / 16 + grain, 255));
        }
    }
    return image;
}
