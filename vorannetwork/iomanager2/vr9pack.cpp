#include "vr9pack.h"

#include <array>
#include <cstring>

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
    return uchar(c - EscapeByte) <= 2;
}

} // namespace

quint8 vr9Crc8(const char *data, int length)
{
    const uchar *p = reinterpret_cast<const uchar *>(data);
    const uchar *end = p + (length > 0 ? length : 0);
    quint8 crc = 0xFF;
    while (p < end)
        crc = crcTable[crc ^ *p++];
    return quint8(crc ^ 0xFF);
}

quint8 vr9BodyCrc(const QByteArray &body)
{
    if (body.size() <= 4)
        return 0;
    return vr9Crc8(body.constData() + 1, body.size() - 1);
}

int vr9FrameWrite(const char *body, int length, char *out, int capacity)
{
    if (length < 0 || (length > 0 && !body) || !out)
        return 0;
    const uchar *src = reinterpret_cast<const uchar *>(body);
    const uchar *srcEnd = src + length;
    qint64 escapes = 0;
    for (const uchar *p = src; p < srcEnd; ++p)
        escapes += isSpecial(*p);
    const qint64 total = qint64(length) + 4 + escapes;
    if (qint64(capacity) < total)
        return 0;

    uchar *o = reinterpret_cast<uchar *>(out);
    *o++ = 0xFF;
    *o++ = 0xFF;
    *o++ = StartByte;
    for (const uchar *p = src; p < srcEnd; ++p) {
        const uchar c = *p;
        if (isSpecial(c)) {
            *o++ = EscapeByte;
            *o++ = uchar(c - EscapeByte);
        } else {
            *o++ = c;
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
    const uchar *start =
        (data && length > 0) ? static_cast<const uchar *>(std::memchr(begin, StartByte, size_t(length))) : nullptr;
    if (start) {
        found = 'E';
        const uchar *p = start + 1;
        const uchar *end = begin + length;
        uchar *o = reinterpret_cast<uchar *>(body);
        while (p < end) {
            uchar c = *p++;
            if (isSpecial(c)) {
                if (c == EndByte) {
                    found = '0';
                    consumed = int(p - begin);
                    written = int(o - reinterpret_cast<uchar *>(body));
                    break;
                }
                if (c == EscapeByte) {
                    if (p == end)
                        break;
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

QList<QByteArray> vr9SplitPayload(const QByteArray &data)
{
    QList<QByteArray> chunks;
    const uchar *begin = reinterpret_cast<const uchar *>(data.constData());
    const uchar *end = begin + data.size();
    const uchar *p = begin;
    while (p < end) {
        const uchar *chunk = p;
        int weight = 0;
        while (weight < ChunkWeight && p < end)
            weight += isSpecial(*p++) ? 2 : 1;
        chunks.append(data.mid(int(chunk - begin), int(p - chunk)));
    }
    return chunks;
}
