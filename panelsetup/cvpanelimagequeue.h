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
    // stream: the rows of a picture of that width and height converted by toPanelImage. May throw
    // std::bad_alloc.
    CVPanelImageQueue(int width, int height, const QByteArray &stream, QObject *parent = nullptr);
    ~CVPanelImageQueue() override;

    int pieceCount() const { return m_pieceCount; }

public slots:
    void clear() override;
    void reset() override;

protected slots:
    void updateQueueProgress() override;

protected:
    bool execImplementation() override;
    bool advance() override;

private:
    // The request of the piece at start. May throw std::bad_alloc.
    CIORequest *makePiece(int start) const;
    // Puts the request of the piece at start in the place of the one the queue holds; false, changing
    // nothing, when memory runs out.
    bool holdPiece(int index, int start);

    int m_width;
    int m_height;
    QByteArray m_stream;
    int m_pieceCount = 0;
    // the piece whose request the queue holds
    int m_piece = 0;
    int m_pieceStart = 0;
};
