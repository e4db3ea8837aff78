#pragma once

#include <QByteArray>
#include <QtGlobal>

// One decoded protocol 7 packet; data points into a buffer owned elsewhere.
struct Vr7Pack
{
    quint8 address = 0;
    quint8 address2 = 0;
    char command = 0;
    char subcommand = 0;
    const char *data = nullptr;
    int size = 0;
};

// Frame length written (size + 14), or 0 (nothing written) when it does not fit in capacity.
int vr7PackWrite(const Vr7Pack *pack, char *out, int capacity);
// The frame as bytes; empty for a null or unwritable pack.
QByteArray vr7PackBytes(const Vr7Pack *pack);
// Bytes consumed through the CR for status '0' and 'S', else 0; pack and status may be null.
int vr7PackRead(const char *data, int length, Vr7Pack *pack, int *status);
// The byte of two received hex digits; never fails, odd characters get fixed digit values.
quint8 vr7HexByte(const char *pair);
