#include "app/LatestOnlyRunner.h"

#ifdef _OPENMP
#include <omp.h>
#endif

LatestOnlyRunner::LatestOnlyRunner(QObject *parent)
    : QObject(parent)
{
}

LatestOnlyRunner::~LatestOnlyRunner()
{
    // The job's result, posted to this object, is dropped with it.
    if (worker.valid())
        worker.wait();
}

void LatestOnlyRunner::Run(Job job)
{
    ++generation;
    if (running)
        waiting = std::move(job);
    else
        Start(std::move(job));
}

void LatestOnlyRunner::Cancel()
{
    ++generation;
    waiting = nullptr;
}

void LatestOnlyRunner::Start(Job job)
{
    runningGeneration = generation;
    running = true;
    if (worker.valid())
        worker.wait(); // the last job posted its result and is ending
    worker = std::async(std::launch::async, [this, job = std::move(job)]() {
#ifdef _OPENMP
        // libsquish decodes DXT levels with an OpenMP team whose threads, by
        // default, spin for a while after each level: on the cores the window's
        // own thread needs. A job decodes on its one thread.
        omp_set_num_threads(1);
#endif
        const Finish finish = job();
        QMetaObject::invokeMethod(this, [this, finish]() { JobFinished(finish); }, Qt::QueuedConnection);
    });
}

void LatestOnlyRunner::JobFinished(const Finish &finish)
{
    running = false;
    if (runningGeneration == generation && finish)
        finish();
    if (running)
        return; // the finish started a newer job
    if (waiting) {
        Job next = std::move(waiting);
        waiting = nullptr;
        Start(std::move(next));
        return;
    }
    emit Settled();
}
