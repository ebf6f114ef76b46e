#pragma once
// The one error type of the printing layer: the spooler, a printer description or an output
// file failed. The message says what was attempted and carries the spooler's or the file
// system's own reason, so callers can show it unchanged.
#include <QString>
#include <stdexcept>

namespace plat {

class PrintError : public std::runtime_error
{
public:
    explicit PrintError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace plat
