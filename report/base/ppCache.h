// TppCacheable: the objects whose generation state the engine keeps per page, so that any page
// can be generated again (bands, printables, groups). The state cache itself comes with the
// engine; this class is the place in the chain where it hooks in.
#pragma once

#include "report/base/ppRelatv.h"

class TppCacheable : public TppRelative {
public:
    explicit TppCacheable(plat::Component *owner = nullptr) : TppRelative(owner) {}
};

// Registers TppCacheable (and the classes below it) with the class registry, once.
void ppRegisterCacheableClass();
