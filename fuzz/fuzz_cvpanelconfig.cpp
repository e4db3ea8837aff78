#include "fuzzcheck.h"

#include "cvpanelconfig.h"

#include <QByteArray>
#include <QDataStream>

// The first byte picks the stream's byte order (the settings store reads big-endian,
// the command is built little-endian); the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    const QDataStream::ByteOrder order = (data[0] & 1) ? QDataStream::BigEndian : QDataStream::LittleEndian;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1));

    QDataStream in(bytes);
    in.setByteOrder(order);
    CVPanelConfig config = CVPanelConfig::defaultConfig();
    in >> config;
    const int windows = config.engines().size();
    if (in.status() != QDataStream::Ok) {
        // a failed read never leaves a partial list
        VR_FUZZ_CHECK(windows == 0);
    } else {
        VR_FUZZ_CHECK(16 + 28 * qint64(windows) <= bytes.size());
    }

    const CVPanelScreenConfig &screen = config.screen();
    screen.screenSize();
    VR_FUZZ_CHECK(screen.idleTimeout() >= 0 && screen.idleTimeout() <= 65535000);
    for (const CVPanelEngineConfig &engine : config.engines()) {
        engine.engineRect();
        VR_FUZZ_CHECK(engine.textPause() >= 0 && engine.textPause() <= 25500);
        VR_FUZZ_CHECK(engine.backColor().isValid() && engine.textColor().isValid() && engine.frameColor().isValid());
    }

    // a good read writes back exactly the bytes it consumed
    if (in.status() == QDataStream::Ok) {
        QByteArray written;
        QDataStream out(&written, QIODevice::WriteOnly);
        out.setByteOrder(order);
        out << config;
        VR_FUZZ_CHECK(written == bytes.left(written.size()));
    }
    return 0;
}
