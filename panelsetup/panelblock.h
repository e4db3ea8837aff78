#pragma once

#include <QDataStream>
#include <QtEndian>

#include <cstring>

// Little-endian field access to a fixed byte block, the same on any host byte order.
template <int Size> struct CVPanelBlock
{
    uchar bytes[Size];

    CVPanelBlock() { std::memset(bytes, 0, Size); }

    int u8(int offset) const { return bytes[offset]; }
    void setU8(int offset, int value) { bytes[offset] = uchar(value & 0xFF); }
    int s16(int offset) const { return qFromLittleEndian<qint16>(bytes + offset); }
    int u16(int offset) const { return qFromLittleEndian<quint16>(bytes + offset); }
    void set16(int offset, int value) { qToLittleEndian<quint16>(quint16(value & 0xFFFF), bytes + offset); }

    // raw bytes in either byte order of the stream, no length prefix
    void writeTo(QDataStream &stream) const { stream.writeRawData(reinterpret_cast<const char *>(bytes), Size); }
    void readFrom(QDataStream &stream) { stream.readRawData(reinterpret_cast<char *>(bytes), Size); }
};
