#pragma once

#include "cvoranapplication.h"

#include <QByteArray>
#include <QImage>
#include <QtEndian>

// The 8-byte header that opens every command of an image upload, as read back from a payload.
struct ImageHeader
{
    int width = -1;
    int height = -1;
    int fixed4 = -1;
    int fixed5 = -1;
    int offset = -1;

    static ImageHeader read(const QByteArray &payload)
    {
        ImageHeader h;
        if (payload.size() < 8)
            return h;
        const uchar *p = reinterpret_cast<const uchar *>(payload.constData());
        h.width = qFromLittleEndian<quint16>(p);
        h.height = qFromLittleEndian<quint16>(p + 2);
        h.fixed4 = p[4];
        h.fixed5 = p[5];
        h.offset = qFromLittleEndian<quint16>(p + 6);
        return h;
    }
};

// The pixel rows of an 8-bit picture one after another, without the padding of its scan lines.
inline QByteArray pixelRows(const QImage &image)
{
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes += QByteArray(reinterpret_cast<const char *>(image.constScanLine(y)), image.width());
    return bytes;
}

// The program's application object, so that the dialogs use the program's own settings store.
class ImageTestApplication : public CVoranApplication
{
public:
    ImageTestApplication(int &argc, char **argv) : CVoranApplication(argc, argv, QStringLiteral("VrTest")) {}
};
