#pragma once
// The program's standard dialogs (message boxes and file dialogs) behind one replaceable
// object, so tests can answer them and read their texts. Every window asks plat::dialogs()
// at the moment it needs a dialog; a test installs its own with ScopedDialogs.

#include <QString>

class QWidget;

namespace plat {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Information box with Yes and No; true for Yes.
    virtual bool askYesNo(const QString &text) = 0;
    // Question box (the question icon, `title` as its caption) with Yes and No, Yes the
    // default: a choice about the user's own work, such as whose text to keep; true for Yes.
    virtual bool askQuestion(const QString &title, const QString &text) = 0;
    // Information box with OK.
    virtual void inform(const QString &text) = 0;
    // Error box with OK (validation failures and uncaught errors).
    virtual void showError(const QString &text) = 0;
    // Warning box with OK and Cancel, Cancel the default (an irreversible step); true for OK.
    virtual bool askOkCancel(const QString &text) = 0;
    // Warning box with OK (the work was done, with something the user must know).
    virtual void warn(const QString &text) = 0;

    // File dialogs: the chosen path, or an empty string when the user cancelled.
    // filter uses Qt's form, e.g. "Resource scripts (*.rc)".
    virtual QString openFileName(const QString &caption, const QString &folder, const QString &filter) = 0;
    virtual QString saveFileName(const QString &caption, const QString &folder, const QString &filter) = 0;
    virtual QString selectFolder(const QString &caption, const QString &folder) = 0;
};

// The real dialogs, modal to the active window.
class WidgetDialogs : public Dialogs {
public:
    bool askYesNo(const QString &text) override;
    bool askQuestion(const QString &title, const QString &text) override;
    void inform(const QString &text) override;
    void showError(const QString &text) override;
    bool askOkCancel(const QString &text) override;
    void warn(const QString &text) override;
    QString openFileName(const QString &caption, const QString &folder, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &folder, const QString &filter) override;
    QString selectFolder(const QString &caption, const QString &folder) override;
};

// The dialogs in force: the innermost ScopedDialogs, otherwise a WidgetDialogs.
Dialogs &dialogs();

// Installs replacement dialogs for its lifetime (not owned); restores the previous on exit.
class ScopedDialogs {
public:
    explicit ScopedDialogs(Dialogs &replacement);
    ~ScopedDialogs();
    ScopedDialogs(const ScopedDialogs &) = delete;
    ScopedDialogs &operator=(const ScopedDialogs &) = delete;

private:
    Dialogs *FPrevious;
};

} // namespace plat
