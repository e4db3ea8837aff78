/*
 * Implements the implicitly shared board configuration: every default-constructed config shares
 * one static data block, and each setter detaches a private copy first. defaultConfig fills in a
 * screen and one window, and the stream operators write and read the screen block, a window count
 * and then the window blocks.
 */
#include "cvpanelconfig.h"

#include <QDataStream>
#include <QIODevice>

class CVPanelConfigData : public QSharedData
{
public:
    CVPanelScreenConfig screen;
    QList<CVPanelEngineConfig> engines;
};

namespace {

const QSharedDataPointer<CVPanelConfigData> &defaultData()
{
    // Built once on first use and shared, so later default constructions allocate nothing.
    static const QSharedDataPointer<CVPanelConfigData> data(new CVPanelConfigData);
    return data;
}

// The default records exist from here on, and a settings store can hand back a stored
// configuration before any code has named the types.
void initPanelConfigStatics()
{
    CVPanelScreenConfig();
    CVPanelEngineConfig();
    defaultData();
    qRegisterMetaType<CVPanelConfig>("CVPanelConfig");
    qRegisterMetaType<CVPanelEngineConfig>("CVPanelEngineConfig");
    qRegisterMetaType<CVPanelScreenConfig>("CVPanelScreenConfig");
    qRegisterMetaTypeStreamOperators<CVPanelConfig>("CVPanelConfig");
    qRegisterMetaTypeStreamOperators<CVPanelEngineConfig>("CVPanelEngineConfig");
    qRegisterMetaTypeStreamOperators<CVPanelScreenConfig>("CVPanelScreenConfig");
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(initPanelConfigStatics)

CVPanelConfig::CVPanelConfig() : d(defaultData()) {}

CVPanelConfig::CVPanelConfig(const CVPanelConfig &other) = default;

CVPanelConfig &CVPanelConfig::operator=(const CVPanelConfig &other) = default;

CVPanelConfig::~CVPanelConfig() = default;

const CVPanelScreenConfig &CVPanelConfig::screen() const
{
    return d->screen;
}

void CVPanelConfig::setScreen(const CVPanelScreenConfig &screen)
{
    // The non-const d-> detaches, so configs that shared the data keep their old screen.
    d->screen = screen;
}

const QList<CVPanelEngineConfig> &CVPanelConfig::engines() const
{
    return d->engines;
}

void CVPanelConfig::addEngine(const CVPanelEngineConfig &engine)
{
    d->engines.append(engine);
}

CVPanelConfig CVPanelConfig::defaultConfig()
{
    CVPanelConfig config;

    CVPanelScreenConfig screen;
    screen.setScreenSize(QSize(32, 16));
    screen.setMatrixType(0);
    screen.setBlinkRate(100);
    screen.setBrightness(15);
    screen.setIdleTimeout(300000);
    config.setScreen(screen);

    CVPanelEngineConfig engine;
    // The one window covers the whole 32 x 16 screen from its top-left corner.
    engine.setEngineRect(QRect(0, 0, 32, 16));
    engine.setTextOffset(QPoint(0, 0));
    engine.setEngineId(0);
    engine.setAnimation(1);
    engine.setAnimRate(15);
    engine.setBackColor(panelByteColor(0x00));
    engine.setTextColor(panelByteColor(0xDB));
    engine.setTextFlags(0);
    engine.setTextFontIdx(0);
    engine.setTextKerning(2);
    engine.setTextAlign(0x37);
    engine.setTextFrame(0);
    engine.setTextPause(5000);
    engine.setTextSpace(0);
    engine.setFrameColor(panelByteColor(0xDB));
    config.addEngine(engine);
    return config;
}

QDataStream &operator<<(QDataStream &stream, const CVPanelConfig &config)
{
    stream << config.d->screen;
    stream << quint32(config.d->engines.size());
    for (const CVPanelEngineConfig &engine : config.d->engines)
        stream << engine;
    return stream;
}

QDataStream &operator>>(QDataStream &stream, CVPanelConfig &config)
{
    // data() detaches as well, so reading into a copy of another config leaves that other config
    // unchanged.
    CVPanelConfigData *d = config.d.data();
    stream >> d->screen;

    // Read as Qt reads a QList: the count only bounds the loop, nothing is reserved from
    // it, and a short stream leaves the list empty rather than partial.
    const QDataStream::Status oldStatus = stream.status();
    // Outside a device transaction the status is cleared so the count and windows are read on
    // their own; inside one an earlier failure is kept and makes the following reads fail too.
    if (!stream.device() || !stream.device()->isTransactionStarted())
        stream.resetStatus();
    d->engines.clear();
    quint32 count = 0;
    stream >> count;
    for (quint32 i = 0; i < count; ++i) {
        CVPanelEngineConfig engine;
        stream >> engine;
        // A count of 3 with only two whole window blocks fails on the third read, and the list
        // ends empty with the stream's failing status.
        if (stream.status() != QDataStream::Ok) {
            d->engines.clear();
            break;
        }
        d->engines.append(engine);
    }
    // An earlier failure, such as a short screen block, wins over whatever the list read left, so
    // the caller sees the first error.
    if (oldStatus != QDataStream::Ok) {
        stream.resetStatus();
        stream.setStatus(oldStatus);
    }
    return stream;
}
