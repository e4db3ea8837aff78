#pragma once

#include "cvpanelengineconfig.h"
#include "cvpanelscreenconfig.h"
#include "panelcolor.h"

#include <QList>
#include <QMetaType>
#include <QSharedDataPointer>

class QDataStream;
class CVPanelConfigData;

// A board configuration: the screen settings and the text windows, in the order they are sent.
class CVPanelConfig
{
    Q_GADGET

public:
    CVPanelConfig();
    CVPanelConfig(const CVPanelConfig &other);
    CVPanelConfig &operator=(const CVPanelConfig &other);
    ~CVPanelConfig();

    const CVPanelScreenConfig &screen() const;
    void setScreen(const CVPanelScreenConfig &screen);
    const QList<CVPanelEngineConfig> &engines() const;
    void addEngine(const CVPanelEngineConfig &engine);

    // a fresh 32 x 16 screen with one window over all of it
    static CVPanelConfig defaultConfig();

private:
    friend QDataStream &operator<<(QDataStream &stream, const CVPanelConfig &config);
    friend QDataStream &operator>>(QDataStream &stream, CVPanelConfig &config);

    QSharedDataPointer<CVPanelConfigData> d;
};

// the screen block, the window count in the stream's byte order, then the window blocks
QDataStream &operator<<(QDataStream &stream, const CVPanelConfig &config);
QDataStream &operator>>(QDataStream &stream, CVPanelConfig &config);

Q_DECLARE_METATYPE(CVPanelConfig)
