#pragma once
// The longest gap between the ticks of a 5 ms timer on an event loop that does nothing else for
// three seconds: the machine's own stalls, printed beside a window's stall so that a figure taken
// on a loaded machine can be read.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>

inline double longestIdleLoopGapMs()
{
    QEventLoop loop;
    QElapsedTimer gap, probeClock;
    double longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed() / 1e6);
        gap.restart();
        if (probeClock.elapsed() >= 3000)
            loop.quit();
    });
    tick.start();
    gap.start();
    probeClock.start();
    loop.exec();
    return longest;
}
