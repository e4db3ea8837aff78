/*
 * Measures the cost per request of running n trivial requests through one CIOManager queue, each
 * finishing either inside its exec or on a zero-delay timer. Each iteration builds a fresh manager
 * and n requests with timing paused, times enqueue, exec and the wait for the manager's finished
 * signal, then checks that progress reached n and destroys the manager untimed.
 */
#include "ciomanager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Finishes at once, or on a later event as a request waiting for a reply does.
class BenchRequest : public CIORequest
{
public:
    explicit BenchRequest(bool later) : m_later(later) {}

protected:
    bool execImplementation() override
    {
        // With m_later the finish is posted to the event loop, costing one timer event per
        // request; the lambda is tied to this object, so it is dropped if the request is deleted
        // first.
        if (m_later)
            QTimer::singleShot(0, this, [this] { finish(); });
        else
            finish();
        return true;
    }

private:
    bool m_later;
};

// The cost of one request in a run of state.range(0): enqueue, run to the end.
void runQueue(benchmark::State &state, bool later)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = std::make_unique<CIOManager>();
        manager->setQueueOptions(CIORequestQueue::IgnoreDevice | CIORequestQueue::StopOnError);
        CIORequestList list;
        list.reserve(n);
        for (int i = 0; i < n; ++i)
            list << new BenchRequest(later);
        QEventLoop loop;
        QObject::connect(manager.get(), &CIORequest::finished, &loop, &QEventLoop::quit);
        state.ResumeTiming();

        manager->enqueue(list);
        manager->exec();
        // When every request finished inside exec(), the manager is no longer running and the loop
        // is skipped.
        if (manager->isRunning())
            loop.exec();

        state.PauseTiming();
        if (manager->progressValue() != n)
            state.SkipWithError("the queue did not run to the end");
        manager.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_QueueFinishLater(benchmark::State &state)
{
    runQueue(state, true);
}

void BM_QueueFinishAtOnce(benchmark::State &state)
{
    runQueue(state, false);
}

} // namespace

BENCHMARK(BM_QueueFinishLater)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueueFinishAtOnce)->Arg(1000)->Arg(20000)->Arg(500000)->Unit(benchmark::kMillisecond);

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
