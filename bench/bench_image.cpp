#include "topanelimage.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace {

const int Side = 2048;

// A smooth picture with some grain, so the error diffusion has real work on every pixel.
QImage photo()
{
    QImage image(Side, Side, QImage::Format_RGB32);
    quint32 state = 2048;
    for (int y = 0; y < Side; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < Side; ++x) {
            state = state * 1103515245u + 12345u;
            const int grain = int(state >> 28) - 8;
            line[x] = qRgb(qBound(0, x / 8 + grain, 255), qBound(0, y / 8 + grain, 255),
                           qBound(0, (x + y) / 16 + grain, 255));
        }
    }
    return image;
}

void BM_ToPanelImage(benchmark::State &state)
{
    const QImage image = photo();
    for (auto _ : state) {
        QImage result = toPanelImage(image);
        benchmark::DoNotOptimize(result.constBits());
    }
    state.SetItemsProcessed(state.iterations() * qint64(Side) * Side);
}
BENCHMARK(BM_ToPanelImage)->Unit(benchmark::kMillisecond);

// The usual case of a picture read from a file with an alpha channel: the 32-bit copy is part of the work.
void BM_ToPanelImageRgb888(benchmark::State &state)
{
    const QImage image = photo().convertToFormat(QImage::Format_RGB888);
    for (auto _ : state) {
        QImage result = toPanelImage(image);
        benchmark::DoNotOptimize(result.constBits());
    }
    state.SetItemsProcessed(state.iterations() * qint64(Side) * Side);
}
BENCHMARK(BM_ToPanelImageRgb888)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
