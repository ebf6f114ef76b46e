/*
 * Provides the message boxes and file dialogs through one replaceable Dialogs object. dialogs()
 * returns the replacement installed by the innermost ScopedDialogs, otherwise a function-static
 * WidgetDialogs. Each ScopedDialogs saves the pointer it replaces and restores it when destroyed,
 * so scopes have to end in the reverse order they began. Every WidgetDialogs call is modal to
 * whichever window is active at that moment.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace plat {

namespace {

// The current replacement, or null when no ScopedDialogs is alive. It is a plain pointer, not
// owned and not locked.
Dialogs *installed = nullptr;

QWidget *dialogParent()
{
    // Looked up anew for each dialog. Qt returns null when no window of the application is active.
    return QApplication::activeWindow();
}

QString title()
{
    const QString name = QApplication::applicationDisplayName();
    // Error boxes use the display name, falling back to the application name when the display name
    // is empty.
    return name.isEmpty() ? QApplication::applicationName() : name;
}

} // namespace

bool WidgetDialogs::askYesNo(const QString &text)
{
    // Uses the information icon with Yes as the default button. Closing the box without choosing
    // counts as No.
    return QMessageBox::information(dialogParent(), QObject::tr("Information"), text,
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

bool WidgetDialogs::askQuestion(const QString &title, const QString &text)
{
    return QMessageBox::question(dialogParent(), title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

void WidgetDialogs::inform(const QString &text)
{
    QMessageBox::information(dialogParent(), QObject::tr("Information"), text);
}

void WidgetDialogs::showError(const QString &text)
{
    QMessageBox::critical(dialogParent(), title(), text);
}

bool WidgetDialogs::askOkCancel(const QString &text)
{
    // Cancel is the default, so pressing Enter does not confirm the irreversible step.
    return QMessageBox::warning(dialogParent(), QObject::tr("Warning"), text, QMessageBox::Ok | QMessageBox::Cancel,
                                QMessageBox::Cancel)
           == QMessageBox::Ok;
}

void WidgetDialogs::warn(const QString &text)
{
    QMessageBox::warning(dialogParent(), QObject::tr("Warning"), text);
}

QString WidgetDialogs::openFileName(const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(dialogParent(), caption, folder, filter);
}

QString WidgetDialogs::saveFileName(const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getSaveFileName(dialogParent(), caption, folder, filter);
}

QString WidgetDialogs::selectFolder(const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(dialogParent(), caption, folder);
}

Dialogs &dialogs()
{
    // Created on first use and lives until the program exits.
    static WidgetDialogs standard;
    return installed ? *installed : standard;
}

// Saves the pointer in force, so a nested scope restores the outer replacement rather than the
// standard dialogs.
ScopedDialogs::ScopedDialogs(Dialogs &replacement) : FPrevious(installed)
{
    installed = &replacement;
}

ScopedDialogs::~ScopedDialogs()
{
    installed = FPrevious;
}

} // namespace plat
