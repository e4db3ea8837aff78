#include "topanelimage.h"

#include "panelcolor.h"

#include <utility>
#include <vector>

namespace {

// The level of a channel is (truncated value + 42) / 85 clamped to 0 ... 3, which is exactly the number of the
// thresholds 43, 128 and 213 that the value reaches; comparing keeps the float-to-int conversion off the loop.
inline int panelLevel(double value)
{
    return int(value >= 43.0) + int(value >= 128.0) + int(value >= 213.0);
}

// One channel of one pixel: its level, with the error spread to the right (carry) and to the row below.
inline int ditherChannel(double cell, double &carry, double *below)
{
    const double value = cell + carry;
    const int level = panelLevel(value);
    const double error = value - level * 85;
    carry = error * (7 / 16.0);
    below[-3] += error * (3 / 16.0);
    below[0] += error * (5 / 16.0);
    below[3] += error * (1 / 16.0);
    return level;
}

// Loads row y of the source as doubles.
inline void loadRow(const QImage &source, int y, double *row)
{
    const QRgb *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
    const int width = source.width();
    for (int x = 0; x < width; ++x) {
        const QRgb rgb = line[x];
        row[3 * x] = double((rgb >> 16) & 0xff);
        row[3 * x + 1] = double((rgb >> 8) & 0xff);
        row[3 * x + 2] = double(rgb & 0xff);
    }
}

// A 32-bit picture whose words hold the colours that pixel() reports: pixel() gives premultiplied
// formats their stored, premultiplied colour and every other format its plain colour.
QImage source32(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        break;
    }
    const bool premultiplied = image.pixelFormat().premultiplied() == QPixelFormat::Premultiplied;
    return image.convertToFormat(premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
}

} // namespace

QImage toPanelImage(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    if (qint64(width) * height < 1)
        return QImage();

    const QImage source = source32(image);
    QImage result(width, height, QImage::Format_Indexed8);
    if (source.isNull() || result.isNull())
        return QImage();
    result.setColorTable(panelColorTable());

    // A share only ever reaches the row below, so two rows of working values suffice. Each row is loaded
    // with its source values before any share is added to it, which keeps the sums in the same order,
    // and so bit for bit the same, as a buffer of the whole picture would. Each row has a spare pixel
    // at both ends (and the last row a spare row below) to take the shares that fall outside the picture,
    // so the loop needs no tests; nothing reads the spares. The weights times 1/16 are exact, so
    // e * (7 / 16.0) equals e * 7 * 0.0625.
    const qsizetype stride = 3 * (qsizetype(width) + 2);
    std::vector<double> rows(2 * size_t(stride));
    double *current = rows.data() + 3;
    double *next = current + stride;
    loadRow(source, 0, current);

    for (int y = 0; y < height; ++y) {
        if (y + 1 < height)
            loadRow(source, y + 1, next);
        uchar *out = result.scanLine(y);
        double *v = current;
        double *u = next;
        // the share for the right neighbour stays in a register; it is the last one that pixel gets
        double carryRed = 0.0;
        double carryGreen = 0.0;
        double carryBlue = 0.0;
        for (int x = 0; x < width; ++x, v += 3, u += 3) {
            const int r = ditherChannel(v[0], carryRed, u);
            const int g = ditherChannel(v[1], carryGreen, u + 1);
            const int b = ditherChannel(v[2], carryBlue, u + 2);
            out[x] = uchar(r * 64 + g * 8 + b);
        }
        std::swap(current, next);
    }
    return result;
}
