#include "report/engine/ppStopFlag.h"

namespace {
thread_local const std::atomic<bool> *tStopFlag = nullptr;
thread_local bool tStopSeen = false;
} // namespace

TppStopFlagScope::TppStopFlagScope(const std::atomic<bool> &aFlag)
    : FPrevious(tStopFlag), FPreviousSeen(tStopSeen), FDataStop(aFlag)
{
    tStopFlag = &aFlag;
    tStopSeen = false;
}

TppStopFlagScope::~TppStopFlagScope()
{
    tStopFlag = FPrevious;
    tStopSeen = FPreviousSeen;
}

bool ppTakeStopRequest()
{
    if (!tStopFlag || tStopSeen || !tStopFlag->load())
        return false;
    tStopSeen = true;
    return true;
}
