// TppCacheable: the objects whose generation state the engine keeps per page, so that any page
// can be generated again (bands, printables, groups). It sits in report/base, below the data
// and the model, so every cacheable class can derive from it; the engine fills the cache.
#pragma once

#include "report/base/ppRelatv.h"

class TppCacheable : public TppRelative {
public:
    explicit TppCacheable(plat::Component *owner = nullptr) : TppRelative(owner) {}
};

// Registers TppCacheable (and the classes below it) with the class registry, once.
void ppRegisterCacheableClass();
