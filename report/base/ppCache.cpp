#include "report/base/ppCache.h"

#include "platform/streaming/ClassRegistry.h"

#include <mutex>

void ppRegisterCacheableClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ppRegisterRelativeClasses();
        plat::ClassBuilder<TppCacheable>(QStringLiteral("TppCacheable"), QStringLiteral("TppRelative")).Register();
    });
}
