// Stopping a thread that waits for rows. A thread that may be told to stop (a report's page
// worker) names its stop flag while it works; a query of that thread waiting for the rows a
// reader fetches ahead gives up once the flag is set, raising QueryStopped, instead of waiting
// for a long statement (a sort of the whole table) to answer first.
#pragma once

#include "platform/db/dbError.h"

#include <atomic>

namespace plat::db {

// Names the current thread's stop flag for the scope's lifetime.
class StopFlagScope
{
public:
    explicit StopFlagScope(const std::atomic<bool> &flag);
    ~StopFlagScope();
    StopFlagScope(const StopFlagScope &) = delete;
    StopFlagScope &operator=(const StopFlagScope &) = delete;

private:
    const std::atomic<bool> *m_previous;
};

// The current thread's stop flag, or none.
const std::atomic<bool> *currentStopFlag();

// A wait for rows that the thread's stop flag ended.
class QueryStopped : public DbError
{
public:
    QueryStopped() : DbError(QStringLiteral("Reading the rows was stopped")) {}
};

} // namespace plat::db
