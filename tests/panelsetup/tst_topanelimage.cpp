/*
 * Tests toPanelImage, which turns a QImage into an 8-bit indexed image over panelColorTable().
 * Each channel is quantised to four levels 85 apart, and the rounding error is spread to later
 * pixels with the 7/3/5/1 sixteenths weights. referenceDither restates that rule with doubles over
 * the whole picture, and matchesReference compares byte for byte over gradients and over every
 * QImage format filled with random bytes. The other cases pin exact bytes for palette colours, the
 * input value at which spread error changes a neighbour's level, the result's format and table,
 * and null results for empty pictures.
 */
#include "panelcolor.h"
#include "topanelimage.h"
#include "vrtestmain.h"

#include <QImage>
#include <QMetaEnum>
#include <QRandomGenerator>

#include <vector>

// Lets QImage serve as a column type in the data functions.
Q_DECLARE_METATYPE(QImage)

namespace {

// The error diffusion as the rules state it, over a buffer of the whole picture read with pixel().
QImage referenceDither(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    // Three doubles per pixel keep the spread error with its fractions until each pixel is
    // quantised.
    std::vector<double> values(size_t(w) * size_t(h) * 3);
    auto at = [&](int x, int y, int c) -> double & {
        return values[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)];
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // pixel() returns the colour as Qt converts it, so any source format goes through Qt's
            // own colour rules.
            const QRgb rgb = image.pixel(x, y);
            at(x, y, 0) = (rgb >> 16) & 0xff;
            at(x, y, 1) = (rgb >> 8) & 0xff;
            at(x, y, 2) = rgb & 0xff;
        }
    }
    QImage out(w, h, QImage::Format_Indexed8);
    out.setColorTable(panelColorTable());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int levels[3];
            for (int c = 0; c < 3; ++c) {
                const double v = at(x, y, c);
                // Rounds to the nearest of 0, 85, 170 and 255, with int() truncating toward zero
                // first: 128 gives 170 / 85 = 2, 127 gives 169 / 85 = 1, and 300 gives 4, which is
                // clamped to 3.
                levels[c] = qBound(0, (int(v) + 42) / 85, 3);
                // The error is measured against the chosen level's value, for example 128 - 170 =
                // -42.
                const double error = v - levels[c] * 85;
                // Shares that would fall outside the picture are dropped, not passed to another
                // pixel.
                if (x + 1 < w)
                    at(x + 1, y, c) += error * 7 * 0.0625;
                if (y + 1 < h) {
                    if (x > 0)
                        at(x - 1, y + 1, c) += error * 3 * 0.0625;
                    at(x, y + 1, c) += error * 5 * 0.0625;
                    if (x + 1 < w)
                        at(x + 1, y + 1, c) += error * 1 * 0.0625;
                }
            }
            // Red, green and blue levels take bits 6–7, 3–4 and 0–1: white, with levels 3, 3, 3,
            // gives 219 = 0xDB.
            out.setPixel(x, y, uint(levels[0] * 64 + levels[1] * 8 + levels[2]));
        }
    }
    return out;
}

QImage filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Each channel runs its own way across the picture, so every error direction gets exercised.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A single column or a single row gets a fixed channel value instead of dividing by
            // zero.
            const int r = width > 1 ? x * 255 / (width - 1) : 127;
            const int g = height > 1 ? y * 255 / (height - 1) : 200;
            const int b = (x * 37 + y * 91) % 256;
            image.setPixel(x, y, qRgb(r, g, b));
        }
    }
    return image;
}

// Reads only width bytes of each scan line, so the padding at the end of a line is left out.
QVector<uchar> bytes(const QImage &image)
{
    QVector<uchar> list;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            list.append(image.constScanLine(y)[x]);
    return list;
}

} // namespace

class TestToPanelImage : public QObject
{
    Q_OBJECT

private slots:
    void pureColours_data()
    {
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<int>("byte");
        // Every expected byte follows r * 64 + g * 8 + b: red 3 * 64 = 0xC0, green 3 * 8 = 0x18,
        // and the palette grey with levels 1, 2, 1 gives 64 + 16 + 1 = 0x51.
        QTest::newRow("white") << qRgb(255, 255, 255) << 0xDB;
        QTest::newRow("red") << qRgb(255, 0, 0) << 0xC0;
        QTest::newRow("green") << qRgb(0, 255, 0) << 0x18;
        QTest::newRow("blue") << qRgb(0, 0, 255) << 0x03;
        QTest::newRow("black") << qRgb(0, 0, 0) << 0x00;
        QTest::newRow("palette grey") << qRgb(0x55, 0xAA, 0x55) << 0x51;
    }

    // colours of the palette leave no error, so every pixel gets the same byte
    void pureColours()
    {
        QFETCH(QRgb, colour);
        QFETCH(int, byte);
        // A 5x4 picture gives 20 identical bytes.
        const QImage result = toPanelImage(filled(5, 4, colour));
        QCOMPARE(bytes(result), QVector<uchar>(20, uchar(byte)));
    }

    void greyErrorSpreads_data()
    {
        QTest::addColumn<bool>("below");
        QTest::addColumn<int>("neighbour");
        QTest::addColumn<int>("neighbourLevel");
        // 128 gives level 2 and the error -42: 7/16 of it (-18.375) reach the right neighbour,
        // 5/16 (-13.125) the one below
        QTest::newRow("right 146 falls to level 1") << false << 146 << 1;
        // 147 - 18.375 = 128.625 truncates to 128, which gives level 2; 146 - 18.375 truncates to
        // 127, which gives level 1.
        QTest::newRow("right 147 stays at level 2") << false << 147 << 2;
        QTest::newRow("below 141 falls to level 1") << true << 141 << 1;
        // Below, the thresholds shift by the smaller share: 142 - 13.125 truncates to 128, level
        // 2; 141 - 13.125 truncates to 127, level 1.
        QTest::newRow("below 142 stays at level 2") << true << 142 << 2;
    }

    void greyErrorSpreads()
    {
        QFETCH(bool, below);
        QFETCH(int, neighbour);
        QFETCH(int, neighbourLevel);
        // A two-pixel picture, so the neighbour takes error only from the first pixel.
        QImage image(below ? 1 : 2, below ? 2 : 1, QImage::Format_RGB32);
        image.setPixel(0, 0, qRgb(128, 128, 128));
        image.setPixel(below ? 0 : 1, below ? 1 : 0, qRgb(neighbour, neighbour, neighbour));
        const QVector<uchar> result = bytes(toPanelImage(image));
        // The first pixel is 128 in every channel, so level 2 for each: 146.
        QCOMPARE(int(result.at(0)), 2 * 64 + 2 * 8 + 2);
        // A grey has the same level in all three channels, and that level times 73 (64 + 8 + 1)
        // gives the byte: level 1 is 0x49, level 2 is 146.
        QCOMPARE(int(result.at(1)), neighbourLevel * 73);
    }

    void matchesReference_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("1x1") << gradient(1, 1);
        QTest::newRow("1x9") << gradient(1, 9);
        QTest::newRow("9x1") << gradient(9, 1);
        QTest::newRow("3x3") << gradient(3, 3);
        QTest::newRow("2x2") << gradient(2, 2);
        QTest::newRow("2x5") << gradient(2, 5);
        QTest::newRow("5x4") << gradient(5, 4);
        QTest::newRow("17x11") << gradient(17, 11);
        QTest::newRow("grey 128") << filled(6, 5, qRgb(128, 128, 128));

        // every source format, filled with random bytes, against colours read with pixel()
        const QMetaEnum formats = QMetaEnum::fromType<QImage::Format>();
        // A fixed seed makes the random rows the same on every run.
        QRandomGenerator random(10);
        for (int f = QImage::Format_Mono; f < QImage::NImageFormats; ++f) {
            QImage image(13, 7, QImage::Format(f));
            // Formats of depth 8 or less get a random colour table, except Alpha8 and Grayscale8,
            // which are left without one.
            if (image.depth() <= 8 && image.format() != QImage::Format_Alpha8 &&
                image.format() != QImage::Format_Grayscale8) {
                // Two entries for 1-bit formats, 256 for the others; the random entries include
                // random alpha.
                QVector<QRgb> table(image.depth() == 1 ? 2 : 256);
                for (QRgb &entry : table)
                    entry = random.generate();
                image.setColorTable(table);
            }
            for (int y = 0; y < image.height(); ++y) {
                uchar *line = image.scanLine(y);
                // Fills whole lines, padding included, with random bytes.
                for (int i = 0; i < image.bytesPerLine(); ++i)
                    line[i] = uchar(random.generate());
            }
            QTest::newRow(formats.valueToKey(f)) << image;
        }
    }

    void matchesReference()
    {
        QFETCH(QImage, image);
        const QImage result = toPanelImage(image);
        const QImage expected = referenceDither(image);
        QCOMPARE(result.size(), image.size());
        // Only the pixel indexes are compared, not the image objects themselves.
        QCOMPARE(bytes(result), bytes(expected));
    }

    void resultFormat()
    {
        const QImage result = toPanelImage(gradient(7, 3));
        QCOMPARE(result.format(), QImage::Format_Indexed8);
        QCOMPARE(result.size(), QSize(7, 3));
        const QVector<QRgb> table = result.colorTable();
        QCOMPARE(table.size(), 256);
        // The result carries the full 256-entry panel table.
        QCOMPARE(table, panelColorTable());
        QCOMPARE(table.at(0xDB), qRgb(255, 255, 255));
        // 0x49 means level 1 in each channel, so 85 in each channel.
        QCOMPARE(table.at(0x49), qRgb(0x55, 0x55, 0x55));
        // no colour byte has bit 5 or 2 set, so none of them is a byte protocol 9 escapes
        for (uchar b : bytes(result))
            QCOMPARE(b & 0x24, 0);
    }

    void emptyPicture_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("null") << QImage();
        QTest::newRow("0x5") << QImage(0, 5, QImage::Format_RGB32);
        QTest::newRow("5x0") << QImage(5, 0, QImage::Format_ARGB32);
    }

    void emptyPicture()
    {
        QFETCH(QImage, image);
        // A null picture, or one with a zero side, gives a null result.
        QVERIFY(toPanelImage(image).isNull());
    }
};

VR_TEST_MAIN_CORE(TestToPanelImage)

#include "tst_topanelimage.moc"
