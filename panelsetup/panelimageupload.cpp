/*
 * Turns a panel picture into the two requests of an upload. The first is a queue built from the
 * picture's unpadded pixel stream. The second is a closing request whose two command characters
 * come from the text and save choices, and whose payload is the 8-byte header with the stream
 * length as its offset.
 */
#include "panelimageupload.h"

#include "cvoraniorequestv9.h"
#include "cvpanelimagequeue.h"

#include <QtEndian>

#include <memory>
#include <new>

namespace {

// The rows of the picture one after another, without what pads a scan line.
QByteArray pixelStream(const QImage &image)
{
    QByteArray stream;
    // The bytes a row's pixels take, rounded up: 8 bits at width 5 give 5, and 1 bit at width 12
    // gives 2.
    const qint64 rowLength = (qint64(image.depth()) * image.width() + 7) / 8;
    // A null picture has no bytes, so it yields an empty stream.
    if (image.sizeInBytes() < 1 || rowLength < 1)
        return stream;
    stream.reserve(int(image.sizeInBytes()));
    for (int y = 0; y < image.height(); ++y)
        stream.append(reinterpret_cast<const char *>(image.constScanLine(y)), int(rowLength));
    return stream;
}

} // namespace

QByteArray panelImageHeader(int width, int height, qint64 offset)
{
    QByteArray header(8, '\0');
    uchar *h = reinterpret_cast<uchar *>(header.data());
    qToLittleEndian<quint16>(quint16(width), h);
    qToLittleEndian<quint16>(quint16(height), h + 2);
    h[4] = 3;
    h[5] = 0;
    qToLittleEndian<quint16>(quint16(offset), h + 6);
    return header;
}

QByteArray panelImageClosingCommand(bool text, bool save)
{
    // With both text and save, 'z' becomes 'Z' and the command is "Z!".
    QByteArray command(text ? "z!" : "y!");
    if (save)
        command[0] = char(command.at(0) - 'a' + 'A');
    return command;
}

CIORequestList panelImageRequests(const QImage &panelImage, bool text, bool save)
{
    try {
        const QByteArray stream = pixelStream(panelImage);
        const int width = panelImage.width();
        const int height = panelImage.height();
        std::unique_ptr<CVPanelImageQueue> pieces(new CVPanelImageQueue(width, height, stream));
        // a failed piece ends the upload
        pieces->setQueueOptions(CIORequestQueue::StopOnError);
        std::unique_ptr<CVoranIORequestV9> closing(new CVoranIORequestV9);
        const QByteArray command = panelImageClosingCommand(text, save);
        closing->pack.command = command.at(0);
        closing->pack.subcommand = command.at(1);
        // The offset field carries the low 16 bits of the stream length; a 64 x 32 Indexed8
        // picture gives 2048.
        closing->payload = panelImageHeader(width, height, stream.size());
        CIORequestList requests;
        requests.reserve(2);
        requests << pieces.get() << closing.get();
        // Released only after both pointers are in the list, so a throw while reserving or
        // appending frees both; from here on the list holds the only pointers.
        pieces.release();
        closing.release();
        return requests;
    } catch (const std::bad_alloc &) {
        return CIORequestList();
    }
}
