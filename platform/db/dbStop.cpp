/*
 * Keeps one stop flag per thread; each StopFlagScope installs its flag and restores the one it
 * replaced, so scopes nest.
 */
#include "platform/db/dbStop.h"

namespace plat::db {

namespace {
thread_local const std::atomic<bool> *tStopFlag = nullptr;
} // namespace

StopFlagScope::StopFlagScope(const std::atomic<bool> &flag) : m_previous(tStopFlag)
{
    tStopFlag = &flag;
}

StopFlagScope::~StopFlagScope()
{
    tStopFlag = m_previous;
}

const std::atomic<bool> *currentStopFlag()
{
    return tStopFlag;
}

} // namespace plat::db
