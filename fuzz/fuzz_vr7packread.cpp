/*
 * Reads one pack with vr7PackRead from the fuzz input and checks its status, the bytes consumed
 * and that the payload view lies inside the input. Any good pack is then written with vr7PackBytes
 * and read back field by field. The same read without out-pointers must consume the same count.
 */
#include "fuzzcheck.h"

#include "vr7pack.h"

#include <climits>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Capping the size at a quarter of INT_MAX keeps the int length, and sums such as pack.size +
    // 14, within int range.
    if (size > INT_MAX / 4)
        return 0;
    const char *input = reinterpret_cast<const char *>(data);
    const int length = int(size);

    Vr7Pack pack;
    int status = 0;
    const int consumed = vr7PackRead(input, length, &pack, &status);
    VR_FUZZ_CHECK(consumed >= 0 && consumed <= length);
    VR_FUZZ_CHECK(status == '0' || status == 'S' || status == 'B' || status == 'D' || status == 'E');
    VR_FUZZ_CHECK((consumed > 0) == (status == '0' || status == 'S'));
    VR_FUZZ_CHECK(consumed == 0 || consumed >= 11);
    VR_FUZZ_CHECK(vr7PackRead(input, length, nullptr, nullptr) == consumed);
    if (pack.data) {
        // the payload view stays inside the bytes given
        VR_FUZZ_CHECK(pack.size >= 0 && pack.data >= input && pack.data + pack.size <= input + length);
        VR_FUZZ_CHECK(std::memchr(pack.data, 0x03, size_t(pack.size)) == nullptr);
    } else {
        VR_FUZZ_CHECK(status == 'B' || status == 'D');
    }

    if (status == '0' || status == 'S') {
        // written again, the pack reads back with a good checksum and the same fields
        const QByteArray frame = vr7PackBytes(&pack);
        VR_FUZZ_CHECK(frame.size() == pack.size + 14);
        Vr7Pack back;
        int backStatus = 0;
        VR_FUZZ_CHECK(vr7PackRead(frame.constData(), frame.size(), &back, &backStatus) == frame.size());
        VR_FUZZ_CHECK(backStatus == '0');
        VR_FUZZ_CHECK(back.address == pack.address && back.address2 == pack.address2);
        VR_FUZZ_CHECK(back.command == pack.command && back.subcommand == pack.subcommand);
        VR_FUZZ_CHECK(back.size == pack.size && std::memcmp(back.data, pack.data, size_t(pack.size)) == 0);
    }

    // Feeds every whole pair of input bytes to vr7HexByte; an odd last byte is skipped.
    for (int i = 0; i + 1 < length; i += 2)
        vr7HexByte(input + i);
    return 0;
}
