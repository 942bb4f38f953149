#include "app/LatestOnlyRunner.h"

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
