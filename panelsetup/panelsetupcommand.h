#pragma once

#include <QByteArray>
#include <QString>

class CVPanelConfig;

// The payload text of the "O!" panel setup command: lowercase hex of the serial number
// (typed in hex, most significant byte first; 0 when it does not parse or exceeds
// 32 bits) followed by the configuration streamed little-endian.
QByteArray panelSetupData(const QString &serialNumber, const CVPanelConfig &config);
