#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>

// Watches the thread it is made on where that thread works: a timer of its event loop fires every
// `intervalMs`, and the longest time between two firings is the longest the thread was away from
// its event loop (e.g. waiting for a database server).
class LoopGapWatch
{
public:
    explicit LoopGapWatch(int intervalMs)
    {
        m_beat.start();
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer,
                         [this] { m_longestGap = qMax(m_longestGap, m_beat.restart()); });
        m_timer.start(intervalMs);
    }
    LoopGapWatch(const LoopGapWatch &) = delete;
    LoopGapWatch &operator=(const LoopGapWatch &) = delete;

    void stop() { m_timer.stop(); }
    qint64 longestGap() const { return m_longestGap; }

private:
    QElapsedTimer m_beat;
    QTimer m_timer;
    qint64 m_longestGap = 0;
};
