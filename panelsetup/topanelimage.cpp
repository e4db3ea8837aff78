#include "topanelimage.h"

#include "panelcolor.h"

#include <new>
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

// One row on its way through the diffusion: its working values, those of the row below, its output line
// and the shares it carries to the right. Those shares stay in registers; each is the last one its pixel gets.
struct RowCursor
{
    double *values;
    double *below;
    uchar *out;
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;

    inline void step()
    {
        const int r = ditherChannel(values[0], red, below);
        const int g = ditherChannel(values[1], green, below + 1);
        const int b = ditherChannel(values[2], blue, below + 2);
        *out++ = uchar(r * 64 + g * 8 + b);
        values += 3;
        below += 3;
    }
};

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

QImage panelImage(const QImage &image)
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

    // A share only ever reaches the row below, so three rows of working values suffice. Each row is loaded
    // with its source values before any share is added to it, which keeps the sums in the same order, and so
    // bit for bit the same, as a buffer of the whole picture would. Each row has a spare pixel at both ends
    // to take the shares that fall outside the picture, so the loop needs no tests; nothing reads the spares,
    // nor the row below the last one. The weights times 1/16 are exact: e * (7 / 16.0) == e * 7 * 0.0625.
    const size_t stride = 3 * (size_t(width) + 2);
    std::vector<double> rows(3 * stride);
    double *upperRow = rows.data() + 3;
    double *lowerRow = upperRow + stride;
    double *nextRow = lowerRow + stride;
    loadRow(source, 0, upperRow);

    // Rows go in pairs, the lower one two pixels behind the upper one: its pixel then has every share from
    // above, and the two independent chains of dependent sums overlap in the processor.
    int y = 0;
    for (; y + 1 < height; y += 2) {
        loadRow(source, y + 1, lowerRow);
        if (y + 2 < height)
            loadRow(source, y + 2, nextRow);
        RowCursor upper{upperRow, lowerRow, result.scanLine(y)};
        RowCursor lower{lowerRow, nextRow, result.scanLine(y + 1)};
        const int lead = qMin(2, width);
        for (int x = 0; x < lead; ++x)
            upper.step();
        for (int x = lead; x < width; ++x) {
            upper.step();
            lower.step();
        }
        for (int x = 0; x < lead; ++x)
            lower.step();
        // the row below the pair, now with all its shares, leads the next pair
        std::swap(upperRow, nextRow);
    }
    if (y < height) {
        RowCursor last{upperRow, lowerRow, result.scanLine(y)};
        for (int x = 0; x < width; ++x)
            last.step();
    }
    return result;
}

} // namespace

QImage toPanelImage(const QImage &image)
{
    // QImage gives a null picture when its pixels cannot be held; the working rows throw instead
    try {
        return panelImage(image);
    } catch (const std::bad_alloc &) {
        return QImage();
    }
}
