#include "app/LatestOnlyRunner.h"

#include <QtConcurrent/QtConcurrentRun>

LatestOnlyRunner::LatestOnlyRunner(QObject *parent)
    : QObject(parent)
{
    connect(&watcher, &QFutureWatcher<Finish>::finished, this, &LatestOnlyRunner::JobFinished);
}

LatestOnlyRunner::~LatestOnlyRunner()
{
    watcher.waitForFinished();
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
    watcher.setFuture(QtConcurrent::run([job]() { return job(); }));
}

void LatestOnlyRunner::JobFinished()
{
    running = false;
    const Finish finish = watcher.future().result();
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
