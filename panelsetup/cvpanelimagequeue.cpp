#include "cvpanelimagequeue.h"

#include "cvoraniorequestv9.h"
#include "panelimageupload.h"
#include "vr9pack.h"

#include <memory>
#include <new>

CVPanelImageQueue::CVPanelImageQueue(int width, int height, const QByteArray &stream, QObject *parent)
    : CIORequestQueue(parent), m_width(width), m_height(height), m_stream(stream)
{
    for (int from = 0; from < m_stream.size(); ++m_pieceCount)
        from += vr9ChunkLength(m_stream, from);
    // enqueue sets the progress to the pieces; without any, the base's empty range stands
    if (m_pieceCount > 0)
        enqueue(makePiece(0));
}

CVPanelImageQueue::~CVPanelImageQueue() = default;

CIORequest *CVPanelImageQueue::makePiece(int start) const
{
    const int length = vr9ChunkLength(m_stream, start);
    std::unique_ptr<CVoranIORequestV9> request(new CVoranIORequestV9);
    request->pack.command = 'x';
    request->pack.subcommand = '!';
    request->payload = panelImageHeader(m_width, m_height, start) + m_stream.mid(start, length);
    return request.release();
}

bool CVPanelImageQueue::holdPiece(int index, int start)
{
    CIORequest *request = nullptr;
    try {
        request = makePiece(start);
    } catch (const std::bad_alloc &) {
        return false;
    }
    m_piece = index;
    m_pieceStart = start;
    replaceRequest(0, request);
    return true;
}

bool CVPanelImageQueue::advance()
{
    if (m_piece + 1 >= m_pieceCount)
        return CIORequestQueue::advance();
    return holdPiece(m_piece + 1, m_pieceStart + vr9ChunkLength(m_stream, m_pieceStart));
}

bool CVPanelImageQueue::execImplementation()
{
    // every run sends the picture from its first piece
    if (m_piece != 0 && !holdPiece(0, 0)) {
        finish(StartError);
        return false;
    }
    return CIORequestQueue::execImplementation();
}

void CVPanelImageQueue::clear()
{
    // nothing is left to send, not even while the run in progress ends
    m_stream.clear();
    m_pieceCount = 0;
    m_piece = m_pieceStart = 0;
    CIORequestQueue::clear();
}

void CVPanelImageQueue::reset()
{
    CIORequestQueue::reset();
    // no piece counts before the next run
    updateQueueProgress();
}

void CVPanelImageQueue::updateQueueProgress()
{
    // While the run goes on, the pieces before the one held have been sent. A run that has ended counts every
    // piece, as a queue that has finished all its requests does; a queue that has not run counts none.
    int value = 0;
    if (hasEnded()) {
        value = m_pieceCount;
    } else if (isRunning()) {
        const CIORequest *held = requests.value(0);
        value = qMin(m_pieceCount, m_piece + (held ? held->progressValue() : 0));
    }
    setQueueProgress(0, m_pieceCount, value);
}
