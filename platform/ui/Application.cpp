/*
 * Implements the wait cursor, event pumping and cross-thread execution on top of QApplication.
 * synchronize runs the action directly when it is already on the application thread. Otherwise it
 * queues the action to that thread, blocks until it has finished, and carries any exception back
 * to the caller.
 */
#include "platform/ui/Application.h"

#include <QApplication>
#include <QCursor>
#include <QMetaObject>
#include <QThread>
#include <exception>

namespace plat {

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void processMessages()
{
    QCoreApplication::processEvents();
}

void synchronize(const std::function<void()> &action)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application, or on its thread, the action runs directly. A blocking queued call
    // to the thread that is itself waiting would never return.
    if (!app || QThread::currentThread() == app->thread()) {
        action();
        return;
    }
    // Exceptions cannot cross the queued call, so the lambda stores one and the caller rethrows it
    // after the call returns.
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                action();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

} // namespace plat
