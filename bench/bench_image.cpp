#include "benchpicture.h"
#include "topanelimage.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace {

const int Side = 2048;

void BM_ToPanelImage(benchmark::State &state)
{
    const QImage image = benchPicture(Side, Side);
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
    const QImage image = benchPicture(Side, Side).convertToFormat(QImage::Format_RGB888);
    for (auto _ : state) {
        QImage result = toPanelImage(image);
        benchmark::DoNotOptimize(result.constBits());
    }
    state.SetItemsProcessed(state.iterations() * qint64(Side) * Side);
}
BENCHMARK(BM_ToPanelImageRgb888)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
