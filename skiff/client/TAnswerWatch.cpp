#include "TAnswerWatch.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

qint64 Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

} // namespace

TAnswerWatch::TAnswerWatch(int waitMs, std::function<void()> overdue, QObject* parent)
    : QObject(parent), waitMs_(waitMs), overdue_(std::move(overdue))
{
    thread_ = std::thread([this] { Watch(); });
}

TAnswerWatch::~TAnswerWatch()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    thread_.join();
}

void TAnswerWatch::Begin()
{
    since_.store(Now(), std::memory_order_relaxed);
}

void TAnswerWatch::End()
{
    since_.store(0, std::memory_order_relaxed);
}

void TAnswerWatch::Watch()
{
    const qint64 waitNs = qint64(waitMs_) * 1000000;
    qint64 reported = 0;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // A wait that began after this thread went to sleep ends later than
        // it woke: the thread only ever wakes early, and looks again.
        const qint64 since = since_.load(std::memory_order_relaxed);
        const qint64 now = Now();
        qint64 until = now + waitNs;
        if (since != 0 && since != reported) {
            if (now - since >= waitNs) {
                reported = since;
                QMetaObject::invokeMethod(
                    this, [this, since] { Expired(since); }, Qt::QueuedConnection);
            } else {
                until = since + waitNs;
            }
        }
        stopped_.wait_until(lock, Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::nanoseconds(until))));
    }
}

void TAnswerWatch::Expired(qint64 since)
{
    // An answer that came while the news was on its way ended that wait.
    if (since_.load(std::memory_order_relaxed) == since)
        overdue_();
}
