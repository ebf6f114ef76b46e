/*
 * Keeps the library's text catalogue: a registry of named languages with their module extensions,
 * and one resource manager. The manager holds registered base names, loads each one's string table
 * for the current extension and answers lookups, falling back to the built-in English table. It
 * lives in a slot guarded by its own mutex and is built on demand from a replaceable factory until
 * ppFinalizeResourceManager shuts it for good. Its own shared mutex then guards its fields, so
 * lookups may run together while language and module changes run alone.
 */
#include "report/base/ppLanguage.h"

#include "report/base/ppLanguageEnglish.h"

#include "platform/paths/ProgramFolders.h"
#include "platform/resources/RcFile.h"
#include "platform/resources/ResReader.h"

#include <QDir>
#include <QFileInfo>
#include <limits>
#include <mutex>
#include <vector>

namespace {

const QString kDefaultExt = QStringLiteral("dft");

// ---- language registry ----

struct LanguageRegistry {
    std::mutex lock;
    // Each language is held by pointer, so the addresses ppGetLanguageClasses hands out stay put
    // when the vector grows; nothing is ever removed.
    std::vector<std::unique_ptr<TppLanguage>> languages;

    LanguageRegistry()
    {
        // Registered in this order, which is the order ppGetLanguageClasses reports;
        // ppRegisterLanguage skips any of these names.
        static const char *const standard[][2] = {
            {"Danish (Denmark)", "dan"},      {"Dutch (Netherlands)", "nld"}, {"English (United States)", "eng"},
            {"French (France)", "fra"},       {"German (Germany)", "deu"},    {"Italian (Italy)", "ita"},
            {"Portuguese (Brazil)", "ptb"},   {"Portuguese (Portugal)", "ptg"}, {"Spanish (Mexico)", "esm"},
            {"Spanish (Spain)", "esp"},       {"Norwegian (Norway)", "nor"},  {"Swedish (Sweden)", "sve"},
            {"Default", "dft"},               {"Custom", "cst"}};
        for (const auto &l : standard)
            languages.push_back(std::make_unique<TppLanguage>(QString::fromLatin1(l[0]), QString::fromLatin1(l[1])));
    }
};

LanguageRegistry &languageRegistry()
{
    static LanguageRegistry registry;
    return registry;
}

// ---- the manager instance ----

struct ManagerSlot {
    std::mutex lock;
    std::unique_ptr<TppResourceManager> instance;
    TppResourceManager::Factory factory = [] { return std::make_unique<TppResourceManager>(); };
    // One-way: once ppFinalizeResourceManager sets it, ppResourceManager returns nullptr and
    // builds no new manager.
    bool finalised = false;
};

// Never destroyed: texts may still be asked for while static objects are torn down.
ManagerSlot &managerSlot()
{
    static ManagerSlot *slot = new ManagerSlot;
    return *slot;
}

const QStringList &placeholders()
{
    // Tried in this order and the first prefix match wins; no name here is a prefix of another, so
    // the order does not change which placeholder is found.
    static const QStringList names{
        u"<page>"_qs,      u"<pagecount>"_qs,   u"<documentname>"_qs, u"<printername>"_qs,
        u"<columnno>"_qs,  u"<filename>"_qs,    u"<minbarwidth>"_qs,  u"<maxbarwidth>"_qs,
        u"<character>"_qs, u"<identifier>"_qs,  u"<name>"_qs,         u"<count>"_qs,
        u"<message>"_qs,   u"<length>"_qs,      u"<no>"_qs,           u"<paramname>"_qs};
    return names;
}

QString cutToBuffer(const QString &text)
{
    // Example: for a 1500-unit text, 1023 units are kept, or 1022 when the last kept unit (index
    // 1022) is the first half of a surrogate pair.
    if (text.size() <= ppMaxStringLength)
        return text;
    qsizetype length = ppMaxStringLength;
    if (text[length - 1].isHighSurrogate())
        --length; // a half character is not a character
    return text.first(length);
}

// Asked at each load, not when the manager is made: that happens before the application exists.
// The modules ship with the program's data: beside it, or in the installed data folder.
QStringList programFolder()
{
    return {plat::thisProgramFolders().dataFolder};
}

// The printing strings are registered for the life of the program.
struct PrintStringsRegistration {
    PrintStringsRegistration() { TppResourceManager::RegisterFileName(u"fvPrint"_qs); }
    ~PrintStringsRegistration()
    {
        // At static teardown the base name is dropped and the manager freed and marked finalised,
        // so later text requests get empty strings instead of a new manager.
        TppResourceManager::UnregisterFileName(u"fvPrint"_qs);
        ppFinalizeResourceManager();
    }
};
const PrintStringsRegistration printStringsRegistration;

} // namespace

// ---- registry functions ----

void ppRegisterLanguage(const QString &languageName, const QString &languageExt)
{
    LanguageRegistry &r = languageRegistry();
    std::lock_guard guard(r.lock);
    // Case-insensitive match, so "german (germany)" is not added beside "German (Germany)"; the
    // first registration's extension stays.
    for (const auto &l : r.languages) {
        if (l->LanguageName().compare(languageName, Qt::CaseInsensitive) == 0)
            return;
    }
    r.languages.push_back(std::make_unique<TppLanguage>(languageName, languageExt));
}

QString ppGetLanguageExtForName(const QString &languageName)
{
    LanguageRegistry &r = languageRegistry();
    std::lock_guard guard(r.lock);
    for (const auto &l : r.languages) {
        if (l->LanguageName() == languageName)
            return l->LanguageExt();
    }
    return {};
}

void ppGetLanguageClasses(QList<std::pair<QString, const TppLanguage *>> &list)
{
    LanguageRegistry &r = languageRegistry();
    std::lock_guard guard(r.lock);
    for (const auto &l : r.languages)
        list.append({l->LanguageName(), l.get()});
}

QString ppConvertLanguage(const QString &languageTypeName)
{
    const QStringList names = ppLanguageTypeNames();
    // ppLanguageTypeNames lists names in enum order, so the position found is the enum value:
    // "lgGerman" is at 5 and gives ppLanguageDisplayName(lgGerman).
    const qsizetype index = names.indexOf(languageTypeName);
    return index < 0 ? languageTypeName : ppLanguageDisplayName(TppLanguageType(index));
}

TppLanguageType ppRevertLanguage(const QString &languageName)
{
    for (int i = lgDefault; i < lgCustom; ++i) {
        if (ppLanguageDisplayName(TppLanguageType(i)) == languageName)
            return TppLanguageType(i);
    }
    return lgCustom;
}

// ---- manager ----

TppResourceManager::TppResourceManager() : FLanguageExt(kDefaultExt) {}

TppResourceManager::~TppResourceManager() = default;

QString TppResourceManager::LanguageName() const
{
    std::shared_lock guard(FLock);
    return FLanguageName;
}

QString TppResourceManager::LanguageExt() const
{
    std::shared_lock guard(FLock);
    return FLanguageExt;
}

int TppResourceManager::ModuleCount() const
{
    std::shared_lock guard(FLock);
    return FModuleCount;
}

bool TppResourceManager::ModulesLoaded() const
{
    std::shared_lock guard(FLock);
    return FModulesLoaded;
}

QStringList TppResourceManager::FileNames() const
{
    std::shared_lock guard(FLock);
    QStringList names;
    for (const Module &m : FModules)
        names << m.baseName;
    return names;
}

QStringList TppResourceManager::ModuleFolders() const
{
    std::shared_lock guard(FLock);
    return FModuleFolders;
}

void TppResourceManager::SetModuleFolders(const QStringList &folders)
{
    std::unique_lock guard(FLock);
    FModuleFolders = folders;
}

void TppResourceManager::LoadModule(Module &module)
{
    // The file name is base name plus current extension, e.g. fvPrint with "deu" gives
    // fvPrint.deu; callers hold FLock for writing or own a manager no other thread can reach yet.
    const QString fileName = module.baseName + u'.' + FLanguageExt;
    for (const QString &folder : FModuleFolders.isEmpty() ? programFolder() : FModuleFolders) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo(path).isFile())
            continue;
        try {
            module.table = plat::readStringTableResFile(path);
            ++FModuleCount;
        } catch (const std::runtime_error &) {
            // An unreadable module is a module that did not load.
        }
        // Stops at the first folder that has the file, whether or not it could be read.
        return;
    }
}

void TppResourceManager::FreeModules()
{
    for (Module &m : FModules) {
        if (m.table) {
            m.table.reset();
            --FModuleCount;
        }
    }
}

void TppResourceManager::LoadModules()
{
    if (FModulesLoaded)
        return;
    // Freeing first keeps FModuleCount from growing across reloads: each module is counted once,
    // for the new extension.
    FreeModules();
    for (Module &m : FModules)
        LoadModule(m);
    FModulesLoaded = true;
}

bool TppResourceManager::SetLanguage(const QString &languageName, const QString &languageExt)
{
    std::unique_lock guard(FLock);
    const QString oldName = FLanguageName;
    const QString oldExt = FLanguageExt;
    FLanguageName = languageName;
    FLanguageExt = languageExt;
    if (FLanguageExt != oldExt)
        FModulesLoaded = false;
    LoadModules();
    // Example: switching from "deu" to "fra" with no .fra files leaves FModuleCount at 0, so the
    // old name and extension are restored and reloaded and false is returned; "dft" is taken even
    // when no module loads, and then every text comes from English.
    if (FLanguageExt == kDefaultExt || FModuleCount > 0)
        return true;
    FLanguageName = oldName;
    FLanguageExt = oldExt;
    // The flag was set by the failed load; without clearing it the previous language's modules
    // would stay unloaded and its texts lost.
    FModulesLoaded = false;
    LoadModules();
    return false;
}

QString TppResourceManager::LoadStr(int32_t identifier) const
{
    {
        std::shared_lock guard(FLock);
        // Tables are keyed by 16-bit numbers, so identifiers outside 0..65535 go straight to
        // English, as does everything when no module is loaded.
        if (FModuleCount > 0 && identifier >= 0 && identifier <= 0xFFFF) {
            for (const Module &m : FModules) {
                if (!m.table)
                    continue;
                const auto it = m.table->find(uint16_t(identifier));
                // An empty translation counts as missing and falls through to the next module,
                // then to English.
                if (it != m.table->end() && !it->second.isEmpty())
                    return cutToBuffer(it->second);
            }
        }
    }
    return ppEnglishText(identifier);
}

void TppResourceManager::RegisterResourceManagerClass(Factory factory)
{
    if (!factory)
        return;
    ManagerSlot &slot = managerSlot();
    std::lock_guard guard(slot.lock);
    slot.factory = std::move(factory);
    if (!slot.instance)
        return;
    // Names and folders are copied out before the old manager is destroyed; its language is not
    // carried over, so the new one starts with whatever its factory gives.
    const QStringList names = slot.instance->FileNames();
    const QStringList folders = slot.instance->ModuleFolders();
    slot.instance.reset();
    if (names.isEmpty())
        return;
    slot.instance = slot.factory();
    // The new manager is reachable only through the slot, whose lock is held, so its fields are
    // set without taking its FLock.
    slot.instance->FModuleFolders = folders;
    for (const QString &name : names) {
        slot.instance->FModules.append({name, std::nullopt});
        slot.instance->LoadModule(slot.instance->FModules.last());
    }
}

void TppResourceManager::RegisterFileName(const QString &baseName)
{
    TppResourceManager *manager = ppResourceManager();
    if (!manager)
        return;
    std::unique_lock guard(manager->FLock);
    for (const Module &m : std::as_const(manager->FModules)) {
        if (m.baseName == baseName)
            return;
    }
    manager->FModules.append({baseName, std::nullopt});
    manager->LoadModule(manager->FModules.last());
}

void TppResourceManager::UnregisterFileName(const QString &baseName)
{
    ManagerSlot &slot = managerSlot();
    // Uses the slot directly rather than ppResourceManager, so unregistering never creates a
    // manager, and the slot lock keeps the manager alive meanwhile.
    std::lock_guard slotGuard(slot.lock);
    if (!slot.instance)
        return;
    TppResourceManager &manager = *slot.instance;
    std::unique_lock guard(manager.FLock);
    for (qsizetype i = 0; i < manager.FModules.size(); ++i) {
        if (manager.FModules[i].baseName == baseName) {
            if (manager.FModules[i].table)
                --manager.FModuleCount;
            manager.FModules.removeAt(i);
            return;
        }
    }
}

TppResourceManager *ppResourceManager()
{
    ManagerSlot &slot = managerSlot();
    std::lock_guard guard(slot.lock);
    if (slot.finalised)
        return nullptr;
    if (!slot.instance)
        slot.instance = slot.factory();
    return slot.instance.get();
}

void ppFinalizeResourceManager()
{
    ManagerSlot &slot = managerSlot();
    std::lock_guard guard(slot.lock);
    slot.instance.reset();
    slot.finalised = true;
}

// ---- texts ----

QString ppLoadStr(int32_t n)
{
    // Computed in 64 bits so a large n cannot overflow: n = 1095 gives 44095, while an n pushing
    // the sum past INT32_MAX returns the empty string.
    const int64_t identifier = int64_t(ppStringIdentifierBase) + n;
    if (identifier > std::numeric_limits<int32_t>::max())
        return {};
    const TppResourceManager *manager = ppResourceManager();
    return manager ? manager->LoadStr(int32_t(identifier)) : QString();
}

QString ppLoadStrWithParms(int32_t n, const QStringList &arguments)
{
    return ppFillMessageParameters(ppLoadStr(n), arguments);
}

QString ppSetMessageParameters(const QString &message)
{
    QString result = message;
    // Each placeholder is replaced everywhere in turn: "<page> of <pagecount>" becomes "%s of %s".
    for (const QString &p : placeholders())
        result.replace(p, u"%s"_qs, Qt::CaseSensitive);
    return result;
}

QString ppFillMessageParameters(const QString &message, const QStringList &arguments)
{
    QString result;
    result.reserve(message.size());
    qsizetype next = 0;
    // Scans left to right, trying placeholders only at a '<', and next counts placeholders met:
    // "Page <page> of <pagecount>" with ("3", "7") gives "Page 3 of 7", and with only ("3") gives
    // "Page 3 of ".
    for (qsizetype i = 0; i < message.size();) {
        const QStringView rest = QStringView(message).sliced(i);
        const QString *found = nullptr;
        if (message[i] == u'<') {
            for (const QString &p : placeholders()) {
                if (rest.startsWith(p)) {
                    found = &p;
                    break;
                }
            }
        }
        if (!found) {
            result += message[i++];
            continue;
        }
        if (next < arguments.size())
            result += arguments[next];
        ++next;
        i += found->size();
    }
    return result;
}
