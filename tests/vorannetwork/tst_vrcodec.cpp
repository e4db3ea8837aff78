/*
 * Checks the two controller frame codecs against fixed byte vectors and seeded random data. For
 * the vr9 codec, v9Body builds a body, vr9FrameWrite frames it and vr9FrameRead parses it back,
 * while vr9SplitPayload and vr9ChunkLength cut long payloads by escaped weight. For the vr7 codec,
 * a Vr7Pack is written by vr7PackWrite or vr7PackBytes and parsed by vr7PackRead. Every parse runs
 * on an exactly sized heap copy, so a read past the input shows up under a sanitizer. Each read is
 * checked by the byte count it consumed and a status character: '0' on success, other letters when
 * input is missing, incomplete or bad.
 */
#include "vrtestmain.h"

#include "vr7pack.h"
#include "vr9pack.h"

#include <QRandomGenerator>

#include <vector>

namespace {

QByteArray hex(const char *text)
{
    // Shorthand for test vectors written as hex text, for example "4142" gives the two bytes A and
    // B.
    return QByteArray::fromHex(text);
}

// Builds a vr9 body: a check byte, then the address, command, subcommand and payload. The check
// byte is first written as 0 and then replaced by vr9BodyCrc over the whole body; bodyCrc shows
// that this function ignores the first byte, so the placeholder does not change the result.
QByteArray v9Body(quint8 address, char command, char subcommand, const QByteArray &payload)
{
    QByteArray body;
    body.append(char(0)).append(char(address)).append(command).append(subcommand).append(payload);
    // Overwrites the placeholder; for V? at address 1 with no payload this gives 00, as the body
    // 0001563F in v9Write_data shows.
    body[0] = char(vr9BodyCrc(body));
    return body;
}

// The buffer is twice the body size plus 4. Each body byte takes at most two frame bytes, and the
// round trip shows framing adds 4, so the buffer is large enough for any body the tests pass. The
// array is then cut to the length actually written.
QByteArray v9Frame(const QByteArray &body)
{
    QByteArray out(body.size() * 2 + 4, Qt::Uninitialized);
    out.resize(vr9FrameWrite(body.constData(), body.size(), out.data(), out.size()));
    return out;
}

// Gives the framed size of a chunk without the four framing bytes: B2, B3 and B4 count 2 each
// because they go out escaped, and any other byte counts 1. The body C0057821B200B4 has 7 bytes
// and weight 9, and its frame in v9Write_data is 9 + 4 = 13 bytes.
int weightOf(const QByteArray &chunk)
{
    int weight = 0;
    for (char c : chunk)
        weight += (uchar(c) >= 0xB2 && uchar(c) <= 0xB4) ? 2 : 1;
    return weight;
}

// exactly sized heap copy, so that the sanitizer sees any read past the end
std::vector<char> exact(const QByteArray &bytes)
{
    return std::vector<char>(bytes.begin(), bytes.end());
}

} // namespace

// The two controller frame codecs: byte vectors as they go over the wire,
// incomplete input that must wait, and round trips over random packets.
class TestVrCodec : public QObject
{
    Q_OBJECT

private slots:
    // Known results of vr9Crc8; the empty input gives 0.
    void crc8_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("crc");
        QTest::newRow("check") << QByteArray("123456789") << 0x08;
        QTest::newRow("abc") << QByteArray("abc") << 0x1D;
        QTest::newRow("empty") << QByteArray() << 0;
    }

    void crc8()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, crc);
        QCOMPARE(int(vr9Crc8(data.constData(), data.size())), crc);
    }

    // vr9BodyCrc skips the first byte of the body, the slot that holds the check. The last line
    // equals vr9Crc8 over the four bytes after it. The middle line gives 0, as does the 00-led
    // body of the V? row in v9Write_data. An empty body gives 0.
    void bodyCrc()
    {
        QCOMPARE(int(vr9BodyCrc(QByteArray())), 0);
        QCOMPARE(int(vr9BodyCrc(hex("FF01563F"))), 0);
        QCOMPARE(int(vr9BodyCrc(hex("0001543141"))), int(vr9Crc8("\x01T1A", 4)));
    }

    // Each row gives the body v9Body must build and the wire frame it must become. The frame
    // starts with FF FF B3 and ends with B4. Inside it, a body byte B2, B3 or B4 is written as B2
    // followed by 00, 01 or 02, as the address B3 and escaped payload rows show.
    void v9Write_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<char>("command");
        QTest::addColumn<char>("subcommand");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("frame");

        QTest::newRow("T1 AB") << 1 << 'T' << '1' << hex("4142") << hex("D00154314142") << hex("FFFFB3D00154314142B4");
        QTest::newRow("V? no payload") << 1 << 'V' << '?' << QByteArray() << hex("0001563F") << hex("FFFFB30001563FB4");
        // The address B3 goes out as B2 01, so this frame is one byte longer than the one in the
        // row above.
        QTest::newRow("address B3") << 0xB3 << 'V' << '?' << QByteArray() << hex("00B3563F")
                                    << hex("FFFFB300B201563FB4");
        // The payload B2 00 B4 goes out as B2 00, then 00, then B2 02.
        QTest::newRow("escaped payload") << 5 << 'x' << '!' << hex("B200B4") << hex("C0057821B200B4")
                                         << hex("FFFFB3C0057821B20000B202B4");
    }

    // Checks each row four ways: v9Body, vr9FrameLength, vr9FrameWrite into a buffer of exactly
    // the frame size and into one a byte short, and vr9FrameRead back to the body.
    void v9Write()
    {
        QFETCH(int, address);
        QFETCH(char, command);
        QFETCH(char, subcommand);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, frame);

        QCOMPARE(v9Body(quint8(address), command, subcommand, payload), body);

        QCOMPARE(vr9FrameLength(body.constData(), body.size()), frame.size());
        // Filled with 0x55 so that any byte the writer skipped would show as 55 in the comparison.
        QByteArray out(frame.size(), '\x55');
        QCOMPARE(vr9FrameWrite(body.constData(), body.size(), out.data(), out.size()), frame.size());
        QCOMPARE(out, frame);

        // one byte short: nothing written
        QByteArray small(frame.size() - 1, '\x55');
        QCOMPARE(vr9FrameWrite(body.constData(), body.size(), small.data(), small.size()), 0);
        // The test requires the short buffer to come back untouched, not partly filled.
        QCOMPARE(small, QByteArray(frame.size() - 1, '\x55'));

        const std::vector<char> in = exact(frame);
        // Sized to the frame, which the test takes as room enough for the decoded body.
        std::vector<char> decoded(in.size());
        int length = -1;
        int status = 0;
        QCOMPARE(vr9FrameRead(in.data(), int(in.size()), decoded.data(), &length, &status), frame.size());
        // '0' is the success status.
        QCOMPARE(status, int('0'));
        QCOMPARE(QByteArray(decoded.data(), length), body);
    }

    // Rows give the input, the bytes consumed, the status and the decoded body. Bytes before the
    // start byte B3 are skipped and counted as consumed, and only the first frame is taken. With
    // no B3 the status is 'B'. With a B3 but no closing B4, or with the input ending inside an
    // escape, it is 'E'. In both cases nothing is consumed, so the caller still holds the bytes
    // and can wait for more.
    void v9Read_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("consumed");
        QTest::addColumn<char>("status");
        QTest::addColumn<QByteArray>("body");

        const QByteArray frame = hex("FFFFB3D00154314142B4");
        const QByteArray body = hex("D00154314142");
        QTest::newRow("frame") << frame << frame.size() << '0' << body;
        // Ten garbage bytes come before the 10-byte frame, so 10 + 10 = 20 bytes are consumed.
        QTest::newRow("leading garbage") << hex("00112233445566778899") + frame << frame.size() + 10 << '0' << body;
        QTest::newRow("two frames") << frame + hex("FFFFB30001563FB4") << frame.size() << '0' << body;
        // B2 followed by 05 reads as B7, so the reader accepts escape values beyond the 00 to 02
        // that the writer produces.
        QTest::newRow("unescape B2 05") << hex("FFFFB300B205B4") << 7 << '0' << hex("00B7");
        QTest::newRow("escaped specials") << hex("FFFFB3B200B201B202B4") << 10 << '0' << hex("B2B3B4");
        // A second B3 after the first one is kept as a body byte.
        QTest::newRow("second start byte") << hex("B301B302B4") << 5 << '0' << hex("01B302");
        // B3 B4 alone is a complete frame with an empty body.
        QTest::newRow("empty frame") << hex("B3B4") << 2 << '0' << QByteArray();
        QTest::newRow("empty") << QByteArray() << 0 << 'B' << QByteArray();
        QTest::newRow("no start") << hex("FFFF00D00154B4") << 0 << 'B' << QByteArray();
        QTest::newRow("no end") << hex("FFFFB3D001543141") << 0 << 'E' << QByteArray();
        // A frame whose last byte is the escape B2 counts as incomplete, not as ended.
        QTest::newRow("trailing B2") << hex("FFFFB3D00154B2") << 0 << 'E' << QByteArray();
        QTest::newRow("start only") << hex("B3") << 0 << 'E' << QByteArray();
    }

    void v9Read()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, consumed);
        QFETCH(char, status);
        QFETCH(QByteArray, body);

        const std::vector<char> in = exact(data);
        // One byte more than the input, so the output pointer is not null even for empty input; a
        // null output makes the reader consume nothing, as nullPointers checks.
        std::vector<char> decoded(in.size() + 1);
        int length = -1;
        int result = 0;
        QCOMPARE(vr9FrameRead(in.data(), int(in.size()), decoded.data(), &length, &result), consumed);
        QCOMPARE(result, int(status));
        QCOMPARE(QByteArray(decoded.data(), length), body);
        // status and length are optional
        QCOMPARE(vr9FrameRead(in.data(), int(in.size()), decoded.data(), nullptr, nullptr), consumed);
    }

    // Every proper prefix of the escaped frame consumes nothing and sets length to 0. Prefixes of
    // up to two bytes hold only FF FF and give 'B'. From three bytes on, the B3 is included and
    // they give 'E', including cuts between a B2 and its escape value.
    void v9ReadPrefixes()
    {
        // every cut of a frame waits for more, looking only at the bytes given
        const QByteArray frame = hex("FFFFB3C0057821B20000B202B4");
        for (int n = 0; n < frame.size(); ++n) {
            const std::vector<char> in = exact(frame.left(n));
            std::vector<char> decoded(size_t(n) + 1);
            int length = -1;
            int status = 0;
            QCOMPARE(vr9FrameRead(in.data(), n, decoded.data(), &length, &status), 0);
            QCOMPARE(status, int(n < 3 ? 'B' : 'E'));
            QCOMPARE(length, 0);
        }
    }

    // Seed 9 keeps the 3000 random bodies the same on every run. About one byte in four is B2, B3
    // or B4, so escaping is hit often, and body lengths run from 0 to 299.
    void v9RoundTrip()
    {
        QRandomGenerator random(9);
        for (int i = 0; i < 3000; ++i) {
            QByteArray body(int(random.bounded(300)), Qt::Uninitialized);
            for (char &c : body)
                c = char(random.bounded(4) == 0 ? 0xB2 + random.bounded(3) : random.bounded(256));
            const QByteArray frame = v9Frame(body);
            // Framing adds exactly four bytes to the escaped weight; for example, the 6-byte plain
            // body of the T1 AB row gives a 10-byte frame.
            QCOMPARE(frame.size(), weightOf(body) + 4);
            QCOMPARE(vr9FrameLength(body.constData(), body.size()), frame.size());

            const std::vector<char> in = exact(frame);
            std::vector<char> decoded(in.size());
            int length = -1;
            int status = 0;
            QCOMPARE(vr9FrameRead(in.data(), int(in.size()), decoded.data(), &length, &status), frame.size());
            QCOMPARE(status, int('0'));
            QCOMPARE(QByteArray(decoded.data(), length), body);
        }
    }

    // vr9SplitPayload cuts a payload into chunks of escaped weight 250, as weightOf counts it. 300
    // zeros give 250 and 50. 200 bytes of B3 weigh 2 each, so 125 of them fill 250 and 75 remain.
    // A weight-2 byte that starts at weight 249 stays in its chunk, which then weighs 251, so the
    // first chunk holds 250 bytes.
    void split_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("300 zeros") << QByteArray(300, '\0') << QList<int>{250, 50};
        QTest::newRow("200 B3") << QByteArray(200, '\xB3') << QList<int>{125, 75};
        QTest::newRow("B2 at weight 249")
            << QByteArray(249, '\0') + QByteArray(1, '\xB2') + QByteArray(10, '\0') << QList<int>{250, 10};
        // A payload weighing exactly 250 gives one chunk, not a trailing empty one.
        QTest::newRow("250 zeros") << QByteArray(250, '\0') << QList<int>{250};
        QTest::newRow("one byte") << QByteArray(1, '\xB4') << QList<int>{1};
        // An empty payload gives no chunks at all.
        QTest::newRow("empty") << QByteArray() << QList<int>{};
    }

    // Checks that vr9SplitPayload and a walk with vr9ChunkLength give the same chunk sizes.
    void split()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<int>, sizes);
        const QList<QByteArray> chunks = vr9SplitPayload(data);
        QList<int> got;
        for (const QByteArray &chunk : chunks)
            got.append(chunk.size());
        QCOMPARE(got, sizes);
        // one chunk at a time, as an upload takes them
        QList<int> walked;
        // Each step advances by the chunk just found; an empty payload runs no step.
        for (int from = 0; from < data.size(); from += walked.last())
            walked.append(vr9ChunkLength(data, from));
        QCOMPARE(walked, sizes);
        // At the end of the data and at a negative start, the chunk length is 0.
        QCOMPARE(vr9ChunkLength(data, data.size()), 0);
        QCOMPARE(vr9ChunkLength(data, -1), 0);
    }

    // Seed 250. Each payload has up to 1199 bytes, and specials, from 0 to 4, sets the share of B2
    // to B4 bytes to specials/4, from none to all. Every chunk must be non-empty, and the chunks
    // joined must give the payload back.
    void splitRoundTrip()
    {
        QRandomGenerator random(250);
        for (int i = 0; i < 2000; ++i) {
            QByteArray data(int(random.bounded(1200)), Qt::Uninitialized);
            const int specials = int(random.bounded(5));
            for (char &c : data)
                c = char(int(random.bounded(4)) < specials ? 0xB2 + random.bounded(3) : random.bounded(256));
            const QList<QByteArray> chunks = vr9SplitPayload(data);
            QByteArray joined;
            for (int k = 0; k < chunks.size(); ++k) {
                QVERIFY(!chunks.at(k).isEmpty());
                const int weight = weightOf(chunks.at(k));
                // Only the last chunk may weigh less than 250; the others weigh 250, or 251 when a
                // weight-2 byte straddles the limit.
                if (k + 1 < chunks.size())
                    QVERIFY2(weight == 250 || weight == 251, qPrintable(QString::number(weight)));
                else
                    QVERIFY(weight <= 251);
                joined += chunks.at(k);
            }
            QCOMPARE(joined, data);
        }
    }

    // Rows give the Vr7Pack header fields, the payload and the expected frame; address2 is 0xFF in
    // every row.
    void v7Write_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<char>("command");
        QTest::addColumn<char>("subcommand");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("frame");

        QTest::newRow("T1 AB") << 1 << 'T' << '1' << QByteArray("AB") << hex("FFFFFF0230314646543141420346350D");
        QTest::newRow("V? no address") << 0xFF << 'V' << '?' << QByteArray() << hex("FFFFFF0246464646563F0341440D");
    }

    // Fills a Vr7Pack and checks that the frame is the payload plus 14 bytes. It then writes the
    // frame through vr7PackBytes and through vr7PackWrite, with an exact buffer and with one a
    // byte short, and reads it back field by field.
    void v7Write()
    {
        QFETCH(int, address);
        QFETCH(char, command);
        QFETCH(char, subcommand);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, frame);

        Vr7Pack pack;
        pack.address = quint8(address);
        pack.address2 = 0xFF;
        pack.command = command;
        pack.subcommand = subcommand;
        pack.data = payload.constData();
        pack.size = payload.size();

        QCOMPARE(frame.size(), payload.size() + 14);
        QCOMPARE(vr7PackBytes(&pack), frame);
        QByteArray out(frame.size(), '\x55');
        QCOMPARE(vr7PackWrite(&pack, out.data(), out.size()), frame.size());
        QCOMPARE(out, frame);
        QByteArray small(frame.size() - 1, '\x55');
        // As with vr9, a buffer that is too small gives 0 and must stay untouched.
        QCOMPARE(vr7PackWrite(&pack, small.data(), small.size()), 0);
        QCOMPARE(small, QByteArray(frame.size() - 1, '\x55'));

        const std::vector<char> in = exact(frame);
        Vr7Pack back;
        int status = 0;
        QCOMPARE(vr7PackRead(in.data(), int(in.size()), &back, &status), frame.size());
        QCOMPARE(status, int('0'));
        QCOMPARE(int(back.address), address);
        QCOMPARE(int(back.address2), 0xFF);
        QCOMPARE(back.command, command);
        QCOMPARE(back.subcommand, subcommand);
        QCOMPARE(QByteArray(back.data, back.size), payload);
    }

    // A null pack gives an empty array.
    void v7BytesNull() { QVERIFY(vr7PackBytes(nullptr).isEmpty()); }

    // a null pointer is never dereferenced: nothing written, nothing consumed
    void nullPointers()
    {
        // The same frame as the T1 AB row of v9Write_data, complete and valid, so a zero result
        // can only come from the null pointers.
        const QByteArray frame = QByteArray::fromHex("ffffb3d00154314142b4");
        char out[64];
        int length = -1;
        int status = 0;
        QCOMPARE(int(vr9Crc8(nullptr, 5)), 0);
        QCOMPARE(int(vr7HexByte(nullptr)), 0);
        // The frame is complete, yet a null output consumes nothing and still sets length to 0.
        QCOMPARE(vr9FrameRead(frame.constData(), frame.size(), nullptr, &length, &status), 0);
        QCOMPARE(length, 0);
        // A null input reads as having no start byte, so the status is 'B'.
        QCOMPARE(vr9FrameRead(nullptr, 5, out, &length, &status), 0);
        QCOMPARE(status, int('B'));
        QCOMPARE(vr9FrameWrite(nullptr, 5, out, int(sizeof out)), 0);
        // With a null output buffer nothing is written, even though 64 bytes are claimed.
        QCOMPARE(vr9FrameWrite(frame.constData(), 4, nullptr, 64), 0);
        QCOMPARE(vr7PackWrite(nullptr, out, int(sizeof out)), 0);
        QCOMPARE(vr7PackRead(nullptr, 5, nullptr, &status), 0);
    }

    // Rows give the input, the bytes consumed, the status, whether header fields are expected to
    // be filled, the address and the payload. As the row names show, 'B' means no STX was found
    // and 'D' that the input stops before the ETX. 'E' means the bytes after ETX are cut or wrong,
    // 'S' a wrong checksum, and '0' success.
    void v7Read_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("consumed");
        QTest::addColumn<char>("status");
        QTest::addColumn<bool>("header");
        QTest::addColumn<int>("address");
        QTest::addColumn<QByteArray>("payload");

        const QByteArray reply = hex("023031464654304F4B0330420D");
        QTest::newRow("reply") << reply << 13 << '0' << true << 1 << QByteArray("OK");
        // Six bytes before the STX are skipped and counted, so 6 + 13 = 19 bytes are consumed.
        QTest::newRow("leading bytes") << QByteArray("\xFF\xFF\xFFxyz") + reply << 19 << '0' << true << 1
                                       << QByteArray("OK");
        QTest::newRow("bytes behind") << reply + QByteArray("\x02tail") << 13 << '0' << true << 1 << QByteArray("OK");
        QTest::newRow("two frames") << reply + reply << 13 << '0' << true << 1 << QByteArray("OK");
        // A wrong checksum still consumes the 13 bytes and fills the header; only the status tells
        // it apart from success.
        QTest::newRow("wrong checksum") << hex("023031464654304F4B0330430D") << 13 << 'S' << true << 1
                                        << QByteArray("OK");
        QTest::newRow("wrong CR") << hex("023031464654304F4B0330420A") << 0 << 'E' << true << 1 << QByteArray("OK");
        QTest::newRow("ETX without trailer")
            << hex("023031464654304F4B03") << 0 << 'E' << true << 1 << QByteArray("OK");
        QTest::newRow("trailer cut") << hex("023031464654304F4B033042") << 0 << 'E' << true << 1 << QByteArray("OK");
        // The first 03 is taken as the end of the payload, so the payload reads as O and the bytes
        // after it fail as the trailer.
        QTest::newRow("03 in payload") << hex("023031464654304F034B0330420D") << 0 << 'E' << true << 1
                                       << QByteArray("O");
        // The header and the payload that has arrived are filled even though nothing is consumed.
        QTest::newRow("no ETX") << hex("023031464654304F4B") << 0 << 'D' << true << 1 << QByteArray("OK");
        // Cut inside the header, so the status is 'D' and no fields are filled.
        QTest::newRow("header cut") << hex("FFFF0230314646") << 0 << 'D' << false << 0 << QByteArray();
        QTest::newRow("no STX") << QByteArray("hello\x03\r") << 0 << 'B' << false << 0 << QByteArray();
        QTest::newRow("empty") << QByteArray() << 0 << 'B' << false << 0 << QByteArray();
    }

    void v7Read()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, consumed);
        QFETCH(char, status);
        QFETCH(bool, header);
        QFETCH(int, address);
        QFETCH(QByteArray, payload);

        const std::vector<char> in = exact(data);
        Vr7Pack pack;
        int result = 0;
        QCOMPARE(vr7PackRead(in.data(), int(in.size()), &pack, &result), consumed);
        QCOMPARE(result, int(status));
        if (header) {
            QCOMPARE(int(pack.address), address);
            QCOMPARE(int(pack.address2), 0xFF);
            QCOMPARE(pack.command, 'T');
            QCOMPARE(pack.subcommand, '0');
            QCOMPARE(QByteArray(pack.data, pack.size), payload);
        } else {
            // Without a header, the test expects pack.data to be null.
            QVERIFY(!pack.data);
        }
        // pack and status are optional
        QCOMPARE(vr7PackRead(in.data(), int(in.size()), nullptr, nullptr), consumed);
    }

    // Every proper prefix of a full frame consumes nothing and gives one of the waiting statuses
    // 'B', 'D' or 'E', never 'S' or '0'.
    void v7ReadPrefixes()
    {
        const QByteArray frame = hex("FFFFFF0230314646543141420346350D");
        for (int n = 0; n < frame.size(); ++n) {
            const std::vector<char> in = exact(frame.left(n));
            int status = 0;
            QCOMPARE(vr7PackRead(in.data(), n, nullptr, &status), 0);
            QVERIFY(status == 'B' || status == 'D' || status == 'E');
        }
    }

    // vr7HexByte reads two characters as one byte, in upper or lower case alike. The other rows
    // pin what characters that are not hex digits yield: 0G gives 0x10 and G0 gives 0x00, and the
    // control and high-byte pairs give 0x0F and 0xFF.
    void hexByte_data()
    {
        QTest::addColumn<QByteArray>("pair");
        QTest::addColumn<int>("value");
        QTest::newRow("0a") << QByteArray("0a") << 0x0A;
        QTest::newRow("0A") << QByteArray("0A") << 0x0A;
        QTest::newRow("0G") << QByteArray("0G") << 0x10;
        QTest::newRow("zz") << QByteArray("zz") << 0xFF;
        QTest::newRow("G0") << QByteArray("G0") << 0x00;
        QTest::newRow("F5") << QByteArray("F5") << 0xF5;
        QTest::newRow("ff") << QByteArray("ff") << 0xFF;
        QTest::newRow("controls") << QByteArray("\x01\x7F", 2) << 0x0F;
        QTest::newRow("high bytes") << QByteArray("\xFF\x80", 2) << 0xFF;
    }

    void hexByte()
    {
        QFETCH(QByteArray, pair);
        QFETCH(int, value);
        QCOMPARE(int(vr7HexByte(pair.constData())), value);
    }

    // Seed 7. Header fields take any byte value, and payloads are 0 to 299 bytes long.
    void v7RoundTrip()
    {
        QRandomGenerator random(7);
        for (int i = 0; i < 3000; ++i) {
            QByteArray payload(int(random.bounded(300)), Qt::Uninitialized);
            for (char &c : payload) {
                c = char(random.bounded(256));
                // 0x03 ends the payload on read, as the 03 in payload row of v7Read_data shows, so
                // it is replaced here to keep each payload readable back in full.
                if (c == 0x03)
                    c = char(0xFF);
            }
            Vr7Pack pack;
            pack.address = quint8(random.bounded(256));
            pack.address2 = quint8(random.bounded(256));
            pack.command = char(random.bounded(256));
            pack.subcommand = char(random.bounded(256));
            pack.data = payload.constData();
            pack.size = payload.size();
            const QByteArray frame = vr7PackBytes(&pack);
            QCOMPARE(frame.size(), payload.size() + 14);

            const std::vector<char> in = exact(frame);
            Vr7Pack back;
            int status = 0;
            QCOMPARE(vr7PackRead(in.data(), int(in.size()), &back, &status), frame.size());
            QCOMPARE(status, int('0'));
            QCOMPARE(back.address, pack.address);
            QCOMPARE(back.address2, pack.address2);
            QCOMPARE(back.command, pack.command);
            QCOMPARE(back.subcommand, pack.subcommand);
            QCOMPARE(QByteArray(back.data, back.size), payload);
        }
    }
};

VR_TEST_MAIN_CORE(TestVrCodec)
#include "tst_vrcodec.moc"
