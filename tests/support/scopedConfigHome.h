// The user's configuration folder, fresh for one test: the printer a test prints to and the
// dialog's remembered choices of one test do not reach another test of the same program.
#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

namespace fvtest {

class ScopedConfigHome {
public:
    ScopedConfigHome() : FOld(qgetenv("XDG_CONFIG_HOME")) { qputenv("XDG_CONFIG_HOME", FDir.path().toLocal8Bit()); }
    ~ScopedConfigHome() { qputenv("XDG_CONFIG_HOME", FOld); }
    ScopedConfigHome(const ScopedConfigHome &) = delete;
    ScopedConfigHome &operator=(const ScopedConfigHome &) = delete;

private:
    QTemporaryDir FDir;
    QByteArray FOld;
};

} // namespace fvtest
