#include "panelimageupload.h"

#include "cvoraniorequestv9.h"
#include "vr9pack.h"

#include <QtEndian>

namespace {

// Width, height, the bytes 3 and 0 and the offset, little-endian; the 16-bit fields take the low bits.
QByteArray imageHeader(const QImage &image, qint64 offset)
{
    QByteArray header(8, '\0');
    uchar *h = reinterpret_cast<uchar *>(header.data());
    qToLittleEndian<quint16>(quint16(image.width()), h);
    qToLittleEndian<quint16>(quint16(image.height()), h + 2);
    h[4] = 3;
    h[5] = 0;
    qToLittleEndian<quint16>(quint16(offset), h + 6);
    return header;
}

CVoranIORequestV9 *imageRequest(const QByteArray &command, const QByteArray &payload)
{
    auto *request = new CVoranIORequestV9;
    request->pack.command = command.at(0);
    request->pack.subcommand = command.at(1);
    request->payload = payload;
    return request;
}

// The rows of the picture one after another, without what pads a scan line.
QByteArray pixelStream(const QImage &image)
{
    QByteArray stream;
    const qint64 rowLength = (qint64(image.depth()) * image.width() + 7) / 8;
    if (image.sizeInBytes() < 1 || rowLength < 1)
        return stream;
    stream.reserve(int(image.sizeInBytes()));
    for (int y = 0; y < image.height(); ++y)
        stream.append(reinterpret_cast<const char *>(image.constScanLine(y)), int(rowLength));
    return stream;
}

} // namespace

QByteArray panelImageClosingCommand(bool text, bool save)
{
    QByteArray command(text ? "z!" : "y!");
    if (save)
        command[0] = char(command.at(0) - 'a' + 'A');
    return command;
}

CIORequestList panelImageRequests(const QImage &panelImage, bool text, bool save)
{
    const QByteArray stream = pixelStream(panelImage);
    const QList<QByteArray> pieces = vr9SplitPayload(stream);
    CIORequestList requests;
    requests.reserve(pieces.size() + 1);
    quint16 offset = 0;
    for (const QByteArray &piece : pieces) {
        requests.append(imageRequest(QByteArrayLiteral("x!"), imageHeader(panelImage, offset) + piece));
        // the field holds the offset modulo 65536
        offset = quint16(offset + piece.size());
    }
    requests.append(imageRequest(panelImageClosingCommand(text, save), imageHeader(panelImage, stream.size())));
    return requests;
}
