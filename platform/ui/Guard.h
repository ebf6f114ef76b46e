#pragma once
// Every entry point from the user interface (event handler, menu command, dialog button) runs
// through guardUi: an error that escapes it is shown in an error box, as the platform's
// default handler does, and the event loop carries on. Qt cannot carry exceptions through its
// event loop, so nothing may escape a slot; GuardedApplication is only a backstop for a path
// that forgot the guard.

#include <QApplication>
#include <exception>
#include <functional>

namespace plat {

// The text shown for an error: the message of a std::exception (UTF-8), otherwise a generic text.
QString errorMessage(const std::exception_ptr &error);

// Runs action; an error is shown through plat::dialogs().showError and swallowed.
// Answers whether the action completed without error.
bool guardUi(const std::function<void()> &action);

// Wraps a handler so that every call runs through guardUi (for connect()).
template <typename Handler>
auto guarded(Handler handler)
{
    return [h = std::move(handler)](auto &&...args) { guardUi([&] { h(args...); }); };
}

class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace plat
