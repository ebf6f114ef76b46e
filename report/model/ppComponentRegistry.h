// The report components offered to the designer: for each class, the toolbar it appears on, its
// position there, the module its hint text comes from and the hint. An application adds its own
// components here at start-up (the check box) and removes them at the end. The list is the
// registry's handler; a program may remove the handler (a designer installs its own), and while
// none is installed registering fails with EFolvaneError "Unable to register component
// classes.".
#pragma once

#include "report/base/ppTypes.h"

#include <QString>
#include <functional>
#include <optional>

namespace plat {
class ClassInfo;
}

struct TppComponentEntry {
    const plat::ClassInfo *ComponentClass = nullptr;
    QString ToolbarName;
    int32_t ToolbarPosition = 0;
    int32_t ModuleInstance = 0;
    QString Hint;
    int32_t HintIndex = 0;
};

// Registering a class already listed replaces its entry.
class TppComponentRegistryHandler {
public:
    virtual ~TppComponentRegistryHandler() = default;
    virtual void Register(const TppComponentEntry &aEntry) = 0;
    virtual void UnRegister(const QString &aClassName) = 0;
    virtual std::optional<TppComponentEntry> Find(const QString &aClassName) const = 0;
};

// The handler in use (the built-in list unless replaced); none removes it.
void ppSetComponentRegistryHandler(TppComponentRegistryHandler *aHandler);
TppComponentRegistryHandler *ppComponentRegistryHandler();
// The built-in list.
TppComponentRegistryHandler &ppDefaultComponentRegistry();

// Files the class with the handler; the class must be registered with the class registry already
// (so stored definitions can read it). EFolvaneError without a handler.
void ppRegisterComponent(const plat::ClassInfo *aClass, const QString &aToolbarName, int32_t aToolbarPosition,
                         int32_t aModuleInstance, const QString &aHint, int32_t aHintIndex);
void ppUnRegisterComponent(const plat::ClassInfo *aClass);
std::optional<TppComponentEntry> ppFindComponent(const QString &aClassName);
