#pragma once
// What the spooler says of one printer now: whether it is there, its state, where it is, and
// whether it takes jobs. Asked over a connection of its own with a time limit, so a caller on
// any thread (a dialog's worker) is never held longer than that by a spooler that does not
// answer, and can be let go at once.
#include <QString>
#include <atomic>

namespace plat {

struct PrinterStatus
{
    enum State { Unknown = 0, Idle = 3, Processing = 4, Stopped = 5 };
    bool reachable = false; ///< the spooler answered
    bool known = false;     ///< the spooler knows the printer
    State state = Unknown;
    bool accepting = false;
    QString location;       ///< where the printer stands, as its administrator described it
    QString info;           ///< its description
    QString message;        ///< the spooler's last word on it ("not accepting test jobs")
    QString reason;         ///< why the spooler could not be asked, when it could not

    /// The printer can take a job now.
    bool ready() const { return reachable && known && state != Stopped && accepting; }
};

/// The printer's status, waiting at most `timeoutMs` for the spooler to connect and to answer.
/// When `stop` is given and turns true, the wait ends within a tenth of a second, as for a
/// spooler that does not answer.
PrinterStatus printerStatus(const QString &printer, int timeoutMs, const std::atomic<bool> *stop = nullptr);

} // namespace plat
