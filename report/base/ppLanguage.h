#pragma once
// The library's texts by string number, and the language they are shown in. A string number n
// is the resource identifier 43000 + n. English comes from the built-in table; a language is a
// set of translation modules, one per registered base name, named base name + "." + the
// language's extension (fvPrint.deu) and found in the module folders (the program's folder
// by default). A module is a compiled resource file (.res, as llvm-rc or our own compiler make it
// from the translator's scripts) and is only read, never run. A module that is missing or
// unreadable counts as not loaded; a language whose modules all fail to load is refused and the
// previous one stays in force. Texts may be read from any thread; change the language on the
// user-interface thread only, and not while a report is generating pages.
// It belongs to report/base, the library's lowest layer: it uses platform/ and its own folder only.

#include "report/base/ppLanguageTypes.h"

#include "platform/resources/StringTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <utility>

inline constexpr int32_t ppStringIdentifierBase = 43000;
// A translation is cut to this many UTF-16 units (never inside a surrogate pair).
inline constexpr int ppMaxStringLength = 1023;

// One registered language.
class TppLanguage {
public:
    TppLanguage(QString languageName, QString languageExt)
        : FLanguageName(std::move(languageName)), FLanguageExt(std::move(languageExt)) {}
    const QString &LanguageName() const { return FLanguageName; }
    const QString &LanguageExt() const { return FLanguageExt; }

private:
    QString FLanguageName;
    QString FLanguageExt;
};

// Language registry: created on first use with the fourteen standard languages.
// Adds the language unless one of that name exists (names compared ignoring letter case).
void ppRegisterLanguage(const QString &languageName, const QString &languageExt);
// The extension of the language of exactly that name, or the empty string.
QString ppGetLanguageExtForName(const QString &languageName);
// Appends every registered name with its language, in registration order. The languages are
// owned by the registry and live until the program ends.
void ppGetLanguageClasses(QList<std::pair<QString, const TppLanguage *>> &list);

// "lgGerman" -> "German (Germany)" for the thirteen names lgDefault ... lgNorwegian and lgCustom;
// any other text is returned unchanged.
QString ppConvertLanguage(const QString &languageTypeName);
// The inverse for the thirteen language names; any other name (also "Custom") gives lgCustom.
TppLanguageType ppRevertLanguage(const QString &languageName);

class TppResourceManager {
public:
    using Factory = std::function<std::unique_ptr<TppResourceManager>()>;

    TppResourceManager();
    virtual ~TppResourceManager();
    TppResourceManager(const TppResourceManager &) = delete;
    TppResourceManager &operator=(const TppResourceManager &) = delete;

    // The text of a resource identifier: the first non-empty text of the loaded modules in
    // registration order (cut to ppMaxStringLength), else the English text, else empty.
    virtual QString LoadStr(int32_t identifier) const;
    // Takes the language over and loads its modules; true when taken, false when refused
    // (extension not "dft" and no module loaded): the previous language is then loaded again.
    virtual bool SetLanguage(const QString &languageName, const QString &languageExt);

    QString LanguageName() const;
    QString LanguageExt() const;
    int ModuleCount() const;
    bool ModulesLoaded() const;
    QStringList FileNames() const;

    // Folders searched for modules, in order; empty (the default) means the program's folder.
    // Takes effect at the next load.
    QStringList ModuleFolders() const;
    void SetModuleFolders(const QStringList &folders);

    // The manager is created from this factory from now on; the current one is destroyed (its
    // registered base names and folders pass to the next). An empty factory is ignored.
    static void RegisterResourceManagerClass(Factory factory);
    // Registers a base name (creating the manager if needed) and loads its module for the
    // current language at once. A name already registered is not added again.
    static void RegisterFileName(const QString &baseName);
    static void UnregisterFileName(const QString &baseName);

private:
    struct Module {
        QString baseName;
        std::optional<plat::StringTable> table; // set when loaded
    };

    void LoadModule(Module &module);
    void FreeModules();
    void LoadModules();

    mutable std::shared_mutex FLock;
    QString FLanguageName;
    QString FLanguageExt;
    QList<Module> FModules;
    int FModuleCount = 0;
    bool FModulesLoaded = false;
    QStringList FModuleFolders;
};

// The one manager, created on first call; none (nullptr) once the library has shut down.
TppResourceManager *ppResourceManager();
// Shuts the manager down: frees it, and later calls find none. Done when the program ends.
void ppFinalizeResourceManager();

// The text of string number n (identifier 43000 + n); empty when there is no manager.
QString ppLoadStr(int32_t n);
// The text of n with its placeholders filled by ppFillMessageParameters.
QString ppLoadStrWithParms(int32_t n, const QStringList &arguments);
// The message with every recognised placeholder ("<page>", "<pagecount>", ... "<paramname>",
// letter case exact) replaced by "%s".
QString ppSetMessageParameters(const QString &message);
// The message with each recognised placeholder replaced by the next argument, in the order the
// placeholders occur (a translation that reorders them reorders the values); a placeholder
// without an argument gives the empty text, surplus arguments are ignored, and every other
// character (a "%" included) is kept as it is.
QString ppFillMessageParameters(const QString &message, const QStringList &arguments);
