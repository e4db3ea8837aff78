/*
 * Decodes one frame from the fuzz input with vr9FrameRead, re-encodes a good body with
 * vr9FrameWrite and decodes that again, then splits the whole input with vr9SplitPayload. The
 * chunks are checked for weight and must join back to exactly the input.
 */
#include "fuzzcheck.h"

#include "vr9pack.h"

#include <climits>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > INT_MAX / 4)
        return 0;
    const char *input = reinterpret_cast<const char *>(data);
    const int length = int(size);

    // One byte more than the input, so even an empty input gives a usable data pointer.
    std::vector<char> body(size + 1);
    int bodyLength = -1;
    int status = 0;
    const int consumed = vr9FrameRead(input, length, body.data(), &bodyLength, &status);
    VR_FUZZ_CHECK(consumed >= 0 && consumed <= length);
    VR_FUZZ_CHECK(bodyLength >= 0 && bodyLength <= length);
    VR_FUZZ_CHECK(status == '0' || status == 'B' || status == 'E');
    VR_FUZZ_CHECK((consumed > 0) == (status == '0'));
    VR_FUZZ_CHECK(status == '0' || bodyLength == 0);
    VR_FUZZ_CHECK(vr9FrameRead(input, length, body.data(), nullptr, nullptr) == consumed);

    if (status == '0') {
        // the decoded body encodes to a frame that decodes to the same body
        std::vector<char> frame(size_t(bodyLength) * 2 + 4);
        const int written = vr9FrameWrite(body.data(), bodyLength, frame.data(), int(frame.size()));
        VR_FUZZ_CHECK(written >= bodyLength + 4 && written <= int(frame.size()));
        VR_FUZZ_CHECK(vr9FrameWrite(body.data(), bodyLength, frame.data(), written - 1) == 0);
        frame.resize(size_t(written));
        std::vector<char> again(frame.size());
        int againLength = -1;
        int againStatus = 0;
        VR_FUZZ_CHECK(vr9FrameRead(frame.data(), written, again.data(), &againLength, &againStatus) == written);
        VR_FUZZ_CHECK(againStatus == '0' && againLength == bodyLength);
        VR_FUZZ_CHECK(std::memcmp(again.data(), body.data(), size_t(bodyLength)) == 0);
        vr9BodyCrc(QByteArray::fromRawData(body.data(), bodyLength));
    }

    const QByteArray bytes = QByteArray::fromRawData(input, length);
    const QList<QByteArray> chunks = vr9SplitPayload(bytes);
    QByteArray joined;
    for (int i = 0; i < chunks.size(); ++i) {
        const QByteArray &chunk = chunks.at(i);
        VR_FUZZ_CHECK(!chunk.isEmpty());
        // Bytes from 0xB2 to 0xB4 weigh two and any other byte one; every chunk but the last must
        // weigh 250 or 251.
        int weight = 0;
        for (const char c : chunk)
            weight += (uchar(c) >= 0xB2 && uchar(c) <= 0xB4) ? 2 : 1;
        VR_FUZZ_CHECK(weight <= 251);
        VR_FUZZ_CHECK(i + 1 == chunks.size() || weight >= 250);
        joined += chunk;
    }
    VR_FUZZ_CHECK(joined == bytes);
    return 0;
}
