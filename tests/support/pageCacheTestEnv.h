// What the page cache's tests share: serving this thread's events while the worker hands pages
// over, and a private temporary folder for the cache's files. Header-only, Qt Core alone, so the
// ThreadSanitizer build of the worker's tests can use it too.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <functional>

namespace fvtest {

// Serves this thread's events until `condition` holds; false when `timeoutMs` pass first.
inline bool pumpUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A temporary folder that TMPDIR names while it lives, so that a test sees every file the cache
// makes (and that none is left behind).
class PrivateTempFolder {
public:
    PrivateTempFolder() : FWasSet(qEnvironmentVariableIsSet("TMPDIR")), FOld(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", FDir.path().toLocal8Bit());
    }
    ~PrivateTempFolder()
    {
        if (FWasSet)
            qputenv("TMPDIR", FOld);
        else
            qunsetenv("TMPDIR");
    }
    PrivateTempFolder(const PrivateTempFolder &) = delete;
    PrivateTempFolder &operator=(const PrivateTempFolder &) = delete;

    bool isValid() const { return FDir.isValid(); }
    QString path() const { return FDir.path(); }
    bool isEmpty() const { return QDir(FDir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

private:
    QTemporaryDir FDir;
    bool FWasSet;
    QByteArray FOld;
};

} // namespace fvtest
