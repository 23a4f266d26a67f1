#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// How long a piece has waited for its peer, watched from a thread of its
// own: once one wait has lasted `waitMs`, `overdue` runs in the owner's
// thread. The owner only notes when a wait begins and when it ends, which
// costs no system call; a timer in the owner's event loop would have the
// kernel arm a timer of its own for every answer the piece waits for, which
// costs a lockstep exchange a tenth of its speed.
class TAnswerWatch : public QObject {
public:
    TAnswerWatch(int waitMs, std::function<void()> overdue, QObject* parent = nullptr);
    ~TAnswerWatch() override;

    // A wait begins now (a message went out, or the connection is being made).
    void Begin();
    // The wait is over: an answer came, or there is nothing to wait for.
    void End();
    int WaitMs() const { return waitMs_; }

private:
    void Watch();
    void Expired(qint64 since);

    const int waitMs_;
    std::function<void()> overdue_;
    // When the wait under way began, in nanoseconds of the steady clock; 0
    // while nothing is awaited.
    std::atomic<qint64> since_{0};
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::thread thread_;
};
