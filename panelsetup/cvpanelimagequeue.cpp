#include "cvpanelimagequeue.h"

#include "ciomanager.h"
#include "cvoraniorequestv9.h"
#include "vr9pack.h"

#include <QScopedValueRollback>
#include <QtEndian>

#include <memory>
#include <new>

CVPanelImageQueue::CVPanelImageQueue(int width, int height, const QByteArray &stream, QObject *parent)
    : CIORequestQueue(parent), m_width(width), m_height(height), m_stream(stream)
{
    for (int from = 0; from < m_stream.size(); ++m_pieceCount)
        from += vr9ChunkLength(m_stream, from);
    updateQueueProgress();
}

CVPanelImageQueue::~CVPanelImageQueue() = default;

QByteArray CVPanelImageQueue::header(int width, int height, qint64 offset)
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

void CVPanelImageQueue::takePiece(int index, int start)
{
    const int length = vr9ChunkLength(m_stream, start);
    std::unique_ptr<CVoranIORequestV9> request(new CVoranIORequestV9);
    request->pack.command = 'x';
    request->pack.subcommand = '!';
    request->payload = header(m_width, m_height, start) + m_stream.mid(start, length);
    {
        // the list is empty for a moment; the progress shows only where the swap ends
        const QScopedValueRollback<bool> swapping(m_swapping, true);
        dropPiece();
        enqueue(request.release());
        m_piece = index;
        m_pieceStart = start;
    }
    updateQueueProgress();
}

void CVPanelImageQueue::dropPiece()
{
    if (CIORequest *old = requests.value(0)) {
        remove(old);
        // it may be inside its own finished signal
        old->deleteLater();
    }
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
    // a run in progress ends at its own piece; the next one starts from the first piece
    if (isRunning())
        finish(ResetError);
    if (m_piece != 0) {
        const QScopedValueRollback<bool> swapping(m_swapping, true);
        dropPiece();
        m_piece = m_pieceStart = 0;
    }
    CIORequestQueue::reset();
}

bool CVPanelImageQueue::execImplementation()
{
    // a failed piece ends the upload where it would end the run of the queue that runs it, were the pieces
    // requests of that queue
    const CIORequestQueue *owner = qobject_cast<CIORequestQueue *>(parent());
    if (!owner)
        owner = manager();
    const bool stop = owner && owner->queueOptions().testFlag(StopOnError);
    setQueueOptions(stop ? queueOptions() | StopOnError : queueOptions() & ~Options(StopOnError));
    return CIORequestQueue::execImplementation();
}

bool CVPanelImageQueue::execCurrentRequest()
{
    // the first piece of a run, or the next one once the piece held has finished
    int index = -1;
    int start = 0;
    if (m_pieceCount > 0 && requests.isEmpty()) {
        index = m_piece;
        start = m_pieceStart;
    } else if (m_currentIndex == 1 && requests.size() == 1 && m_piece + 1 < m_pieceCount) {
        index = m_piece + 1;
        start = m_pieceStart + vr9ChunkLength(m_stream, m_pieceStart);
    }
    if (index >= 0) {
        try {
            takePiece(index, start);
        } catch (const std::bad_alloc &) {
            finish(StartError);
            return false;
        }
        m_currentIndex = 0;
    }
    return CIORequestQueue::execCurrentRequest();
}

void CVPanelImageQueue::updateQueueProgress()
{
    if (m_swapping)
        return;
    // the pieces before the one held have finished
    const CIORequest *request = requests.value(0);
    const int max = m_pieceCount;
    const int value = qMin(max, m_piece + (request ? request->progressValue() : 0));
    if (m_progressMin == 0 && m_progressMax == max && m_progressValue == value)
        return;
    m_progressMin = 0;
    m_progressMax = max;
    m_progressValue = value;
    emit progressChanged(value, 0, max);
}
