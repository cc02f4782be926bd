#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>

#include <ctime>

// Watches the thread it is made on where that thread works: a timer of its event loop fires every
// `intervalMs`, and the longest time between two firings is the longest the thread was away from
// its event loop (e.g. waiting for a database server). The processor time the thread used
// between two firings is the work it did there without coming back: a busy machine, which keeps
// the thread waiting for a processor, stretches the first and not the second.
class LoopGapWatch
{
public:
    explicit LoopGapWatch(int intervalMs)
    {
        m_beat.start();
        m_busyFrom = threadCpuNs();
        m_startedNs = m_busyFrom;
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            m_longestGap = qMax(m_longestGap, m_beat.restart());
            const qint64 now = threadCpuNs();
            m_longestBusyNs = qMax(m_longestBusyNs, now - m_busyFrom);
            m_busyFrom = now;
        });
        m_timer.start(intervalMs);
    }
    LoopGapWatch(const LoopGapWatch &) = delete;
    LoopGapWatch &operator=(const LoopGapWatch &) = delete;

    void stop()
    {
        m_timer.stop();
        m_totalBusyNs = threadCpuNs() - m_startedNs;
    }
    qint64 longestGap() const { return m_longestGap; }
    // Milliseconds of the thread's processor time, the longest between two firings.
    qint64 longestBusy() const { return m_longestBusyNs / 1000000; }
    // Milliseconds of the thread's processor time from the start to stop(): all the work it did,
    // however it was spread.
    qint64 totalBusy() const { return m_totalBusyNs / 1000000; }

private:
    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    QElapsedTimer m_beat;
    QTimer m_timer;
    qint64 m_longestGap = 0;
    qint64 m_busyFrom = 0;
    qint64 m_longestBusyNs = 0;
    qint64 m_startedNs = 0;
    qint64 m_totalBusyNs = 0;
};
