// The whole image job as one process, for timing beside other tools:
//   bench_imagejob IN.png OUT.png        load, convert to the board palette, write an indexed PNG
//   bench_imagejob --input FILE.png      write the 2048 x 2048 test picture
//   bench_imagejob --palette FILE.png    write the 64 colours of the board, one pixel each
#include "benchpicture.h"
#include "topanelimage.h"

#include <QCoreApplication>
#include <QImage>
#include <QStringList>

#include <cstdio>

namespace {

const int Side = 2048;

QImage palette()
{
    QImage image(8, 8, QImage::Format_RGB32);
    for (int i = 0; i < 64; ++i)
        image.setPixel(i % 8, i / 8, qRgb((i >> 4) * 0x55, ((i >> 2) & 3) * 0x55, (i & 3) * 0x55));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: bench_imagejob IN.png OUT.png | --input FILE.png | --palette FILE.png\n");
        return 2;
    }
    if (args.at(1) == QLatin1String("--input"))
        return benchPicture(Side, Side).save(args.at(2), "PNG") ? 0 : 1;
    if (args.at(1) == QLatin1String("--palette"))
        return palette().save(args.at(2), "PNG") ? 0 : 1;

    const QImage picture(args.at(1));
    if (picture.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    // zlib level 4: the file comes out about the size of ImageMagick's at its default level
    return toPanelImage(picture).save(args.at(2), "PNG", 50) ? 0 : 1;
}
