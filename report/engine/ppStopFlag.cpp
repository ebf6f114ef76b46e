/*
 * Keeps a per-thread mark of whether a stop was already reported; each scope clears it and
 * restores the previous one, so ppTakeStopRequest reports a set flag once.
 */
#include "report/engine/ppStopFlag.h"

namespace {
thread_local bool tStopSeen = false;
} // namespace

TppStopFlagScope::TppStopFlagScope(const std::atomic<bool> &aFlag) : FPreviousSeen(tStopSeen), FFlag(aFlag)
{
    tStopSeen = false;
}

TppStopFlagScope::~TppStopFlagScope()
{
    tStopSeen = FPreviousSeen;
}

bool ppTakeStopRequest()
{
    const std::atomic<bool> *flag = plat::db::currentStopFlag();
    if (!flag || tStopSeen || !flag->load())
        return false;
    tStopSeen = true;
    return true;
}
