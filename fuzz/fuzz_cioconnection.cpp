/*
 * Parses each fuzz input as a connection string, read once as UTF-8 and once as Latin-1, checks
 * the parsed fields, then writes the result back out and parses that text again. A failed parse
 * must leave the invalid type with -1 numbers and an empty name, and only the serial form has to
 * survive the round trip unchanged.
 */
#include "fuzzcheck.h"

#include "cioconnection.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QString texts[] = {QString::fromUtf8(bytes), QString::fromLatin1(bytes)};
    for (const QString &text : texts) {
        CIOConnection connection;
        const bool ok = connection.fromString(text);
        VR_FUZZ_CHECK(connection.type() >= CIOConnection::InvalidConnection &&
                      connection.type() <= CIOConnection::UdpConnection);
        if (!ok) {
            VR_FUZZ_CHECK(connection.type() == CIOConnection::InvalidConnection);
            VR_FUZZ_CHECK(connection.target() == -1 && connection.portOrRate() == -1);
            VR_FUZZ_CHECK(connection.serialOrSocket().isEmpty());
        }

        const QString written = connection.toString();
        CIOConnection again;
        again.fromString(written);
        if (connection.type() == CIOConnection::SerialConnection) {
            // the serial form is written exactly as it is read
            VR_FUZZ_CHECK(again.type() == CIOConnection::SerialConnection);
            VR_FUZZ_CHECK(again.target() == connection.target());
            VR_FUZZ_CHECK(again.serialOrSocket() == connection.serialOrSocket());
            VR_FUZZ_CHECK(again.portOrRate() == connection.portOrRate());
        }
        // This second write only has to run without trapping.
        again.toString();
    }
    return 0;
}
