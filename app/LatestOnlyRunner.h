#pragma once

#include <QObject>

#include <functional>
#include <future>

// Runs work off the user-interface thread, one job at a time, and of the jobs
// asked for while one runs only the latest: holding a key down over many rows
// never queues work. A job returns what to do with its result on this object's
// thread; that is done only when no newer job was asked for meanwhile.
class LatestOnlyRunner : public QObject
{
    Q_OBJECT

public:
    using Finish = std::function<void()>;
    using Job = std::function<Finish()>;

    explicit LatestOnlyRunner(QObject *parent = nullptr);
    // Waits for the running job (jobs own copies of what they read).
    ~LatestOnlyRunner() override;

    void Run(Job job);
    // Forgets the waiting job; the running one's result will not be used.
    void Cancel();
    // Whether a job runs or waits, or its result is still to be used.
    bool Busy() const { return running || bool(waiting); }

signals:
    // A job's result was used, or dropped as stale, and no job is waiting.
    void Settled();

private:
    void Start(Job job);
    void JobFinished(const Finish &finish);

    // A thread of its own per job (one at a time): Qt's concurrency module is not
    // in every Qt build the program is made with.
    std::future<void> worker;
    Job waiting;
    bool running = false;
    quint64 generation = 0;
    quint64 runningGeneration = 0;
};
