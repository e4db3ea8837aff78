/*
 * Encodes and decodes protocol 9 frames and splits payloads to fit them. A frame is two 0xFF
 * bytes, the start byte 0xB3, the body with each 0xB2, 0xB3 and 0xB4 written as 0xB2 plus its
 * offset from 0xB2, and the end byte 0xB4. Body byte 0 carries a CRC-8 of the rest, from
 * vr9BodyCrc over the table-driven vr9Crc8. vr9FrameLength and vr9FrameWrite share frameLength, so
 * the size a caller allocates matches what is written, and vr9ChunkLength cuts payloads so each
 * chunk's escaped size stays at about 250 bytes.
 */
#include "vr9pack.h"

#include <array>
#include <cstring>
#include <limits>

namespace {

constexpr uchar StartByte = 0xB3;
constexpr uchar EndByte = 0xB4;
constexpr uchar EscapeByte = 0xB2;
constexpr int ChunkWeight = 250;

constexpr std::array<quint8, 256> makeCrcTable()
{
    std::array<quint8, 256> table{};
    for (int i = 0; i < 256; ++i) {
        unsigned crc = unsigned(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? ((crc << 1) ^ 0x31) : (crc << 1);
        table[size_t(i)] = quint8(crc);
    }
    return table;
}

constexpr std::array<quint8, 256> crcTable = makeCrcTable();
static_assert(crcTable[1] == 0x31, "CRC-8 table");

// B2, B3 and B4 go on the wire as two bytes
inline bool isSpecial(uchar c)
{
    // The subtraction wraps for bytes below 0xB2, for example 0xB0 gives 0xFE, so only 0xB2, 0xB3
    // and 0xB4 come out at 2 or less.
    return uchar(c - EscapeByte) <= 2;
}

} // namespace

quint8 vr9Crc8(const char *data, int length)
{
    const uchar *p = reinterpret_cast<const uchar *>(data);
    const uchar *end = p + (data && length > 0 ? length : 0);
    quint8 crc = 0xFF;
    while (p < end)
        crc = crcTable[crc ^ *p++];
    // With no bytes the result is 0xFF ^ 0xFF = 0.
    return quint8(crc ^ 0xFF);
}

quint8 vr9BodyCrc(const QByteArray &body)
{
    // A body of 4 bytes or fewer has no payload and gets 0 in place of a CRC.
    if (body.size() <= 4)
        return 0;
    return vr9Crc8(body.constData() + 1, body.size() - 1);
}

namespace {

qint64 frameLength(const uchar *body, int length)
{
    int escapes = 0;
    for (int i = 0; i < length; ++i)
        escapes += isSpecial(body[i]);
    // The two 0xFF bytes, the start byte and the end byte add 4, and each escaped byte adds one
    // more.
    return qint64(length) + 4 + escapes;
}

} // namespace

int vr9FrameLength(const char *body, int length)
{
    if (length < 0 || (length > 0 && !body))
        return 0;
    const qint64 total = frameLength(reinterpret_cast<const uchar *>(body), length);
    return total <= std::numeric_limits<int>::max() ? int(total) : 0;
}

int vr9FrameWrite(const char *body, int length, char *out, int capacity)
{
    if (length < 0 || (length > 0 && !body) || !out)
        return 0;
    const uchar *src = reinterpret_cast<const uchar *>(body);
    const uchar *srcEnd = src + length;
    const qint64 total = frameLength(src, length);
    if (qint64(capacity) < total)
        return 0;

    uchar *o = reinterpret_cast<uchar *>(out);
    *o++ = 0xFF;
    *o++ = 0xFF;
    *o++ = StartByte;
    // copy the runs between special bytes in one go; they are most of a pixel stream
    const uchar *p = src;
    while (p < srcEnd) {
        const uchar *run = p;
        while (p < srcEnd && !isSpecial(*p))
            ++p;
        std::memcpy(o, run, size_t(p - run));
        o += p - run;
        if (p < srcEnd) {
            *o++ = EscapeByte;
            *o++ = uchar(*p++ - EscapeByte);
        }
    }
    *o = EndByte;
    return int(total);
}

int vr9FrameRead(const char *data, int length, char *body, int *bodyLength, int *status)
{
    int found = 'B';
    int consumed = 0;
    int written = 0;
    const uchar *begin = reinterpret_cast<const uchar *>(data);
    const uchar *start = (data && body && length > 0)
                             ? static_cast<const uchar *>(std::memchr(begin, StartByte, size_t(length)))
                             : nullptr;
    if (start) {
        found = 'E';
        const uchar *p = start + 1;
        const uchar *end = begin + length;
        uchar *o = reinterpret_cast<uchar *>(body);
        while (p < end) {
            uchar c = *p++;
            // A 0xB3 inside the frame is neither end nor escape, so it is stored as a plain byte.
            if (isSpecial(c)) {
                if (c == EndByte) {
                    found = '0';
                    // consumed runs through the end byte and includes any bytes skipped before the
                    // start byte.
                    consumed = int(p - begin);
                    written = int(o - reinterpret_cast<uchar *>(body));
                    break;
                }
                if (c == EscapeByte) {
                    // An escape as the last byte means the frame is incomplete: status stays 'E'
                    // and bodyLength 0, though body already holds the bytes decoded so far.
                    if (p == end)
                        break;
                    // The uchar wrap undoes the writer's offset, so 0x01 becomes 0xB3 again.
                    c = uchar(*p++ + EscapeByte);
                }
            }
            *o++ = c;
        }
    }
    if (bodyLength)
        *bodyLength = written;
    if (status)
        *status = found;
    return consumed;
}

int vr9ChunkLength(const QByteArray &data, int from)
{
    if (from < 0 || from >= data.size())
        return 0;
    const uchar *begin = reinterpret_cast<const uchar *>(data.constData()) + from;
    const uchar *end = reinterpret_cast<const uchar *>(data.constData()) + data.size();
    const uchar *p = begin;
    int weight = 0;
    while (weight < ChunkWeight && p < end) {
        // no byte of a block this long can find the weight at the limit already,
        // so whole blocks are taken, in a loop the compiler can vectorise
        const int block = int(qMin<qint64>(qMax(1, (ChunkWeight - weight + 1) / 2), end - p));
        for (int i = 0; i < block; ++i)
            weight += 1 + isSpecial(p[i]);
        p += block;
    }
    return int(p - begin);
}

QList<QByteArray> vr9SplitPayload(const QByteArray &data)
{
    QList<QByteArray> chunks;
    for (int from = 0; from < data.size();) {
        // Each call returns at least 1 while from lies inside data, so the loop always advances;
        // empty data gives an empty list.
        const int length = vr9ChunkLength(data, from);
        chunks.append(data.mid(from, length));
        from += length;
    }
    return chunks;
}
