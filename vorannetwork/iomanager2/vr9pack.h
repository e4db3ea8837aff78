#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// One decoded protocol 9 packet; data points into a buffer owned elsewhere.
struct Vr9Pack
{
    quint8 crc = 0;
    quint8 address = 0;
    char command = 0;
    char subcommand = 0;
    const char *data = nullptr;
    int size = 0;
};

// The length of the frame that vr9FrameWrite makes of a body; 0 for a
// negative length or a frame too long for an int.
int vr9FrameLength(const char *body, int length);

// CRC-8, polynomial 0x31, initial 0xFF, final XOR 0xFF; 0 for no bytes.
quint8 vr9Crc8(const char *data, int length);
// The value of body byte 0: 0 for a body without payload, else the CRC of the rest.
quint8 vr9BodyCrc(const QByteArray &body);
// Frame length written, or 0 (nothing written) when it does not fit in capacity.
int vr9FrameWrite(const char *body, int length, char *out, int capacity);
// Bytes consumed (0 while no complete frame is there); body needs room for length bytes.
int vr9FrameRead(const char *data, int length, char *body, int *bodyLength, int *status);
// Payload chunks of weight 250 or 251 (escaped bytes count twice), the last one shorter.
QList<QByteArray> vr9SplitPayload(const QByteArray &data);
// The length of the chunk of data that starts at from, as vr9SplitPayload cuts it; 0 from the end on.
int vr9ChunkLength(const QByteArray &data, int from);
