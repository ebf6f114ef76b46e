// A relay in front of the test run's PostgreSQL server that stops passing statements on when
// told to: a server that stops answering after the connection was made, for the tests of
// whatever waits for it.
#pragma once

#include "platform/db/dbServerSetting.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A socket listening on 127.0.0.1 at a port the system chose, which `aPort` receives; throws
// when there is none.
inline int listenOnLoopback(int &aPort)
{
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listening < 0 || ::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listening, 16) != 0 || ::getsockname(listening, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (listening >= 0)
            ::close(listening);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    aPort = ntohs(address.sin_port);
    return listening;
}

// A relay on 127.0.0.1 in front of the test run's server (a Unix socket) that passes the
// program's statements on until it is told to hold one: from then on it passes nothing in either
// direction and takes new connections (a cancel request) without passing them on, as a server
// does that stopped answering while its host still takes packets. A statement is a simple query
// or an extended one up to its Sync, sent on as one piece.
class StallingRelay
{
public:
    explicit StallingRelay(std::string upstream) : m_upstream(std::move(upstream))
    {
        m_listen = listenOnLoopback(m_port);
        m_thread = std::thread([this] { run(); });
    }
    ~StallingRelay()
    {
        m_stop = true;
        m_thread.join();
        for (const Pair &pair : m_pairs) {
            ::close(pair.client);
            if (pair.server >= 0)
                ::close(pair.server);
        }
        ::close(m_listen);
    }
    StallingRelay(const StallingRelay &) = delete;
    StallingRelay &operator=(const StallingRelay &) = delete;

    int port() const { return m_port; }
    // Passes `count` more statements on, then holds (0: holds the next one).
    void holdAfter(int count) { m_budget = count; }
    // Holds the first statement whose text holds `fragment` (a table's name).
    void holdStatementWith(const std::string &fragment)
    {
        const std::lock_guard lock(m_mutex);
        m_fragment = fragment;
    }
    // Statements passed on so far.
    int passed() const { return m_passed; }

private:
    struct Pair
    {
        int client = -1;
        int server = -1;
        bool started = false; // the untyped start-up message has gone
        std::string in;       // the client's bytes not yet passed on
        size_t parsed = 0;    // of `in`, the part read as whole messages
    };

    void run()
    {
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            if (!m_held) {
                for (const Pair &pair : m_pairs) {
                    fds.push_back({pair.client, POLLIN, 0});
                    fds.push_back({pair.server, POLLIN, 0});
                }
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
                accept();
            for (size_t i = 1; i < fds.size() && !m_held; i += 2) {
                Pair &pair = m_pairs[(i - 1) / 2];
                if ((fds[i].revents & (POLLIN | POLLHUP)) && !fromClient(pair))
                    return;
                if ((fds[i + 1].revents & (POLLIN | POLLHUP)) && !m_held) {
                    char buffer[65536];
                    const ssize_t got = ::recv(pair.server, buffer, sizeof buffer, 0);
                    if (got > 0)
                        sendAll(pair.client, buffer, static_cast<size_t>(got));
                }
            }
        }
    }

    void accept()
    {
        Pair pair;
        pair.client = ::accept(m_listen, nullptr, nullptr);
        if (!m_held) {
            pair.server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            m_upstream.copy(address.sun_path, sizeof address.sun_path - 1);
            if (::connect(pair.server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                throw std::runtime_error("cannot reach the test server at " + m_upstream);
        }
        m_pairs.push_back(std::move(pair));
    }

    static uint32_t bigEndian(const std::string &bytes, size_t at)
    {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    }

    // Reads what the client sent and passes on each whole statement the budget allows.
    bool fromClient(Pair &pair)
    {
        char buffer[65536];
        const ssize_t got = ::recv(pair.client, buffer, sizeof buffer, 0);
        if (got <= 0)
            return true; // the client closed; its server process goes when the relay does
        pair.in.append(buffer, static_cast<size_t>(got));
        for (;;) {
            const size_t header = pair.started ? 5 : 4;
            if (pair.in.size() < pair.parsed + header)
                return true;
            const size_t length = bigEndian(pair.in, pair.parsed + header - 4) + header - 4;
            if (pair.in.size() < pair.parsed + length)
                return true;
            const char type = pair.started ? pair.in[pair.parsed] : '\0';
            pair.parsed += length;
            pair.started = true;
            if (type == 'Q' || type == 'S') {
                if (m_budget == 0 || holds(pair.in.substr(0, pair.parsed))) {
                    m_held = true;
                    return true;
                }
                if (m_budget > 0)
                    --m_budget;
                ++m_passed;
            } else if (type != '\0' && type != 'X') {
                continue; // part of a statement still being sent
            }
            sendAll(pair.server, pair.in.data(), pair.parsed);
            pair.in.erase(0, pair.parsed);
            pair.parsed = 0;
        }
    }

    bool holds(const std::string &statement)
    {
        const std::lock_guard lock(m_mutex);
        return !m_fragment.empty() && statement.find(m_fragment) != std::string::npos;
    }

    static void sendAll(int socket, const char *data, size_t size)
    {
        while (size > 0) {
            const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            data += sent;
            size -= static_cast<size_t>(sent);
        }
    }

    std::string m_upstream;
    int m_listen = -1;
    int m_port = 0;
    std::vector<Pair> m_pairs;
    std::atomic<int> m_budget{-1}; // statements still passed on; -1 without end
    std::atomic<int> m_passed{0};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::string m_fragment; // a statement holding it is held
    std::thread m_thread;
};

// The test run's server socket, which a relay passes on to.
inline std::string testServerSocket()
{
    std::map<QString, QString> keywords = plat::db::serverSettingKeywords(qEnvironmentVariable("FV_PG_SETTING"));
    const QString port = keywords.count(QStringLiteral("port")) ? keywords[QStringLiteral("port")] : QStringLiteral("5432");
    return (keywords[QStringLiteral("host")] + QStringLiteral("/.s.PGSQL.") + port).toStdString();
}

// The test run's server setting through `relay`, with a statement limit of 1 s and 2 s for the
// server to answer beyond it; `database` in place of the run's own.
inline QString settingFor(const StallingRelay &relay, QString database = {})
{
    std::map<QString, QString> keywords = plat::db::serverSettingKeywords(qEnvironmentVariable("FV_PG_SETTING"));
    if (database.isEmpty())
        database = keywords[QStringLiteral("dbname")];
    return QStringLiteral("host=127.0.0.1 port=%1 user=%2 dbname=%3 sslmode=disable gssencmode=disable "
                          "connect_timeout=2 options='-c statement_timeout=1000'")
        .arg(relay.port())
        .arg(keywords[QStringLiteral("user")], database);
}

