#pragma once
// Dictionaries loaded off the window's thread: reading a Hunspell dictionary takes tens of
// milliseconds to a second, which a keystroke or a language switch must never wait for.

#include "translator/stSpelling.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

// Loads spelling checkers on threads of their own and hands each to `done` on the thread that
// owns the loader, through its event loop. A loader destroyed while loading waits for the
// loads to end and delivers nothing.
class TstSpellCheckerLoader : public QObject {
public:
    using Done = std::function<void(std::shared_ptr<TstSpellChecker> checker, const QString &error)>;

    explicit TstSpellCheckerLoader(QObject *parent = nullptr);
    ~TstSpellCheckerLoader() override;

    // Loads `dictionary` with `words` accepted (TstSpellChecker::Load); `done` gets the checker,
    // or null and the reason it could not be loaded.
    void Load(const QString &dictionary, const QStringList &words, Done done);

private:
    std::vector<std::thread> FThreads;
    std::set<std::thread::id> FFinished; // loads delivered, whose threads are ending
};
