// Stopping a report that generates on a worker thread. The worker names, for its own thread, the
// flag that stops the run before it has the report generate; generation tests it between bands
// (TppProducer::ProcessMessages), and the report cancels itself there, on the generating thread,
// so no other thread ever touches the report while it runs.
// It belongs to report/engine: it uses the layers below it only.
#pragma once

#include "platform/db/dbStop.h"

#include <atomic>

// Names the stop flag of the current thread for its lifetime, for the report and for the data it
// reads (a query waiting for its first rows gives up once the flag is set).
class TppStopFlagScope {
public:
    explicit TppStopFlagScope(const std::atomic<bool> &aFlag);
    ~TppStopFlagScope();
    TppStopFlagScope(const TppStopFlagScope &) = delete;
    TppStopFlagScope &operator=(const TppStopFlagScope &) = delete;

private:
    bool FPreviousSeen;
    // The one place the thread's flag is named: the data layer's.
    plat::db::StopFlagScope FFlag;
};

// True the first time, within a scope, that the current thread's stop flag is found set.
bool ppTakeStopRequest();
