#pragma once

#include "ciorequestqueue.h"

#include <QByteArray>

// Runs the "x!" pieces of one picture upload one after another, making each piece's protocol 9 request only
// when its turn comes: an upload holds its pixel stream and one request, however many pieces it has. Each piece
// counts 1 in the progress, as a request of its own would.
class CVPanelImageQueue : public CIORequestQueue
{
    Q_OBJECT

public:
    // stream: the rows of a picture of that width and height converted by toPanelImage
    CVPanelImageQueue(int width, int height, const QByteArray &stream, QObject *parent = nullptr);
    ~CVPanelImageQueue() override;

    int pieceCount() const { return m_pieceCount; }

    // The 8 bytes that open every command of an upload: width, height, 3, 0 and the offset, little-endian,
    // each 16-bit field with the low bits of its number.
    static QByteArray header(int width, int height, qint64 offset);

public slots:
    void clear() override;
    void reset() override;

protected slots:
    bool execCurrentRequest() override;
    void updateQueueProgress() override;

protected:
    bool execImplementation() override;

private:
    // Puts the request of the piece at start in the place of the one the queue holds. It may throw
    // std::bad_alloc, and then changes nothing.
    void takePiece(int index, int start);
    void dropPiece();

    int m_width;
    int m_height;
    QByteArray m_stream;
    int m_pieceCount = 0;
    // the piece whose request the queue holds, or that it takes next when it holds none
    int m_piece = 0;
    int m_pieceStart = 0;
    bool m_swapping = false;
};
