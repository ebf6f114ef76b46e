/*
 * Turns exceptions escaping user-interface code into error boxes. guardUi runs an action, reports
 * any error through dialogs().showError and returns false. GuardedApplication routes every event
 * delivery through guardUi.
 */
#include "platform/ui/Guard.h"

#include "platform/ui/Dialogs.h"

namespace plat {

QString errorMessage(const std::exception_ptr &error)
{
    try {
        // Rethrowing is the only way to inspect an exception_ptr. The catch clauses then pick the
        // message.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

bool guardUi(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (...) {
        dialogs().showError(errorMessage(std::current_exception()));
        return false;
    }
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    // If delivery throws, handled stays false, the error box is shown and event processing goes
    // on.
    guardUi([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace plat
