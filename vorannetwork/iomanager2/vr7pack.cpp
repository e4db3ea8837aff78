/*
 * Encodes and decodes protocol 7 frames: three 0xFF bytes, STX, address and address2 as two hex
 * digits each, the command and subcommand bytes, the raw payload, ETX, a two-digit hex checksum
 * and CR. The checksum is the low byte of the sum of every byte between STX and ETX as sent, so
 * vr7PackRead checks it over the received characters, not the decoded values. vr7PackWrite fills a
 * caller's buffer, vr7PackBytes allocates one, and vr7PackRead scans a receive buffer for its
 * first frame and reports how far it got through a status character.
 */
#include "vr7pack.h"

#include <array>
#include <climits>
#include <cstring>

namespace {

constexpr uchar Stx = 0x02;
constexpr uchar Etx = 0x03;
constexpr uchar Cr = 0x0D;
// Four lead bytes, four address digits, command, subcommand, ETX, two checksum digits and CR.
constexpr int FrameOverhead = 14;
constexpr char HexDigits[] = "0123456789ABCDEF";

// Received digits are read leniently: every character has a value, so a
// pair never fails and lower-case digits read as upper-case ones.
constexpr std::array<quint8, 256> makeDigitTable()
{
    std::array<quint8, 256> table{};
    for (int x = 0; x < 256; ++x) {
        int value = 0;
        if (x < 0x30)
            value = 0;
        else if (x <= 0x40)
            value = x - 0x30;
        else if (x <= 0x60)
            value = x - 0x37;
        else if (x <= 0x65)
            value = x - 0x57;
        else
            value = 15;
        table[size_t(x)] = quint8(value);
    }
    return table;
}

constexpr std::array<quint8, 256> digitTable = makeDigitTable();

inline uchar *putHex(uchar *o, quint8 byte)
{
    *o++ = uchar(HexDigits[byte >> 4]);
    *o++ = uchar(HexDigits[byte & 0x0F]);
    return o;
}

} // namespace

// Example: "3F" gives high 3 and low 15, so 0x3F.
quint8 vr7HexByte(const char *pair)
{
    if (!pair)
        return 0;
    const quint8 high = digitTable[uchar(pair[0])];
    const quint8 low = digitTable[uchar(pair[1])];
    return quint8((high << 4) | low);
}

int vr7PackWrite(const Vr7Pack *pack, char *out, int capacity)
{
    if (!pack || !out || pack->size < 0 || (pack->size > 0 && !pack->data))
        return 0;
    // Computed in 64 bits so a size near INT_MAX cannot overflow before the comparison with
    // capacity.
    const qint64 total = qint64(pack->size) + FrameOverhead;
    if (qint64(capacity) < total)
        return 0;

    uchar *o = reinterpret_cast<uchar *>(out);
    *o++ = 0xFF;
    *o++ = 0xFF;
    *o++ = 0xFF;
    *o++ = Stx;
    // The checksum starts at the first address digit; the lead bytes and STX are not summed.
    uchar *summed = o;
    o = putHex(o, pack->address);
    o = putHex(o, pack->address2);
    *o++ = uchar(pack->command);
    *o++ = uchar(pack->subcommand);
    unsigned sum = 0;
    for (const uchar *p = summed; p < o; ++p)
        sum += *p;
    const uchar *src = reinterpret_cast<const uchar *>(pack->data);
    const uchar *srcEnd = src + pack->size;
    while (src < srcEnd) {
        const uchar c = *src++;
        sum += c;
        *o++ = c;
    }
    *o++ = Etx;
    o = putHex(o, quint8(sum));
    *o = Cr;
    return int(total);
}

QByteArray vr7PackBytes(const Vr7Pack *pack)
{
    // Rejected here so that size + 14 fits in the int length of the QByteArray.
    if (!pack || pack->size < 0 || pack->size > INT_MAX - FrameOverhead)
        return QByteArray();
    QByteArray frame(pack->size + FrameOverhead, Qt::Uninitialized);
    if (vr7PackWrite(pack, frame.data(), frame.size()) == 0)
        return QByteArray();
    return frame;
}

int vr7PackRead(const char *data, int length, Vr7Pack *pack, int *status)
{
    int found = 'B';
    int consumed = 0;
    const uchar *begin = reinterpret_cast<const uchar *>(data);
    const uchar *end = begin + (data && length > 0 ? length : 0);
    // Bytes before the first STX are skipped but still counted in consumed.
    const uchar *stx = begin < end ? static_cast<const uchar *>(std::memchr(begin, Stx, size_t(end - begin))) : nullptr;
    if (stx) {
        found = 'D';
        const uchar *header = stx + 1;
        // pack is filled as soon as the six header bytes are there, even before the ETX arrives;
        // size then reaches to the end of the buffer.
        if (end - header >= 6) {
            const uchar *payload = header + 6;
            // The ETX search starts after the header, so header characters cannot end the payload;
            // the payload ends at its first ETX byte.
            const uchar *etx =
                payload < end ? static_cast<const uchar *>(std::memchr(payload, Etx, size_t(end - payload))) : nullptr;
            const uchar *payloadEnd = etx ? etx : end;
            if (pack) {
                pack->address = vr7HexByte(reinterpret_cast<const char *>(header));
                pack->address2 = vr7HexByte(reinterpret_cast<const char *>(header + 2));
                pack->command = char(header[4]);
                pack->subcommand = char(header[5]);
                pack->data = reinterpret_cast<const char *>(payload);
                pack->size = int(payloadEnd - payload);
            }
            if (etx) {
                found = 'E';
                // Needs both checksum digits and the CR after ETX; until they arrive the status
                // stays 'E' and nothing is consumed.
                if (end - etx > 3 && etx[3] == Cr) {
                    unsigned sum = 0;
                    for (const uchar *p = header; p < etx; ++p)
                        sum += *p;
                    const quint8 checksum = vr7HexByte(reinterpret_cast<const char *>(etx + 1));
                    found = checksum == quint8(sum) ? '0' : 'S';
                    // Counts from data through the CR; a checksum mismatch ('S') consumes the
                    // frame as well.
                    consumed = int(etx + 4 - begin);
                }
            }
        }
    }
    if (status)
        *status = found;
    return consumed;
}
