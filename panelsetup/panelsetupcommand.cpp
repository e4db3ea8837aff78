/*
 * Builds the setup payload as hex text. For "1A2B" the serial is streamed as bytes 00 00 1A 2B, so
 * the text begins "00001a2b", followed by the config's bytes.
 */
#include "panelsetupcommand.h"

#include "cvpanelconfig.h"

#include <QDataStream>
#include <QtEndian>

QByteArray panelSetupData(const QString &serialNumber, const CVPanelConfig &config)
{
    bool ok = false;
    quint32 serial = serialNumber.toUInt(&ok, 16);
    if (!ok)
        serial = 0;

    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    // reversed on a little-endian stream: most significant byte first
    stream << qbswap(serial);
    stream << config;
    return bytes.toHex();
}
