// A team's server that does not answer: opening gives up after the connection's time limit
// with a message naming the server, a statement the server sits on is cancelled, while rows
// a receiver takes slowly are not, and a server that stops answering after the connection was
// made is given up at whatever the program was waiting for.
#include "countingReceiver.h"
#include "qstring_printer.h"
#include "support/fvdb_fixture.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbServerDatabase.h"
#include "platform/db/dbServerSetting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace plat::db;

namespace {

// A port on 127.0.0.1 that takes connections (the system completes them from the backlog)
// and never says a word: what a hung server looks like from outside.
class SilentServer
{
public:
    SilentServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_socket, 16) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(m_socket); }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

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
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        m_port = ntohs(address.sin_port);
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
                if (m_budget == 0) {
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
    std::thread m_thread;
};

// The socket this process holds open to 127.0.0.1:port, or -1.
int socketTo(int port)
{
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) == 0 && peer.sin_family == AF_INET
            && ntohs(peer.sin_port) == port)
            return fd;
    }
    return -1;
}

// The test run's server socket, which a relay passes on to.
std::string testServerSocket()
{
    std::map<QString, QString> keywords = serverSettingKeywords(qEnvironmentVariable("FV_PG_SETTING"));
    const QString port = keywords.count(QStringLiteral("port")) ? keywords[QStringLiteral("port")] : QStringLiteral("5432");
    return (keywords[QStringLiteral("host")] + QStringLiteral("/.s.PGSQL.") + port).toStdString();
}

// The test run's server setting through `relay`, with a statement limit of 1 s and 2 s for the
// server to answer beyond it; `database` in place of the run's own.
QString settingFor(const StallingRelay &relay, QString database = {})
{
    std::map<QString, QString> keywords = serverSettingKeywords(qEnvironmentVariable("FV_PG_SETTING"));
    if (database.isEmpty())
        database = keywords[QStringLiteral("dbname")];
    return QStringLiteral("host=127.0.0.1 port=%1 user=%2 dbname=%3 sslmode=disable gssencmode=disable "
                          "connect_timeout=2 options='-c statement_timeout=1000'")
        .arg(relay.port())
        .arg(keywords[QStringLiteral("user")], database);
}

int socketOption(int fd, int level, int option)
{
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, level, option, &value, &length) == 0 ? value : -1;
}

} // namespace

TEST(ServerTimeout, ASilentServerIsGivenUpWithItsNameInTheMessage)
{
    SilentServer server;
    const QString address = QStringLiteral("host=127.0.0.1 port=%1 dbname=strings user=translator").arg(server.port());
    struct Case {
        const char *what;
        QString setting;
        qint64 atLeastMs, atMostMs;
    };
    // The client library waits at least two seconds whatever it is given.
    const Case cases[] = {
        {"the setting's own limit", address + QStringLiteral(" connect_timeout=2"), 1500, 6000},
        {"the default limit", address, 9000, 16000},
        {"the default limit, URI form",
         QStringLiteral("postgresql://translator@127.0.0.1:%1/strings").arg(server.port()), 9000, 16000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer clock;
        clock.start();
        Connection connection;
        try {
            connection.open(c.setting);
            ADD_FAILURE() << "a server that never answers was opened";
        } catch (const DbError &error) {
            EXPECT_TRUE(error.message().contains(c.setting)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("did not answer"))) << error.message().toStdString();
        }
        EXPECT_GE(clock.elapsed(), c.atLeastMs);
        EXPECT_LE(clock.elapsed(), c.atMostMs);
        EXPECT_FALSE(connection.isOpen());
    }
}

TEST(ServerTimeout, AStatementTheServerSitsOnIsCancelled)
{
    FV_REQUIRE_ENGINE(Connection::Engine::PostgreSQL);
    const QString server = qEnvironmentVariable("FV_PG_SETTING");
    // The default limit, with and without server options of the setting's own.
    FvServerSchema schema;
    for (const QString &setting : {server, schema.setting()}) {
        SCOPED_TRACE(setting.toStdString());
        Connection connection;
        connection.open(setting);
        EXPECT_EQ(connection.select(QStringLiteral("SELECT current_setting('statement_timeout')")).rows.at(0).at(0),
                  QVariant(QStringLiteral("30s")));
    }
    // The setting's own limit wins, and the other server options it gives are kept.
    const QString setting = server + QStringLiteral(" options='-c statement_timeout=300 -c application_name=fvtest'");
    Connection connection;
    connection.open(setting);
    EXPECT_EQ(connection.select(QStringLiteral("SELECT current_setting('application_name')")).rows.at(0).at(0),
              QVariant(QStringLiteral("fvtest")));
    QElapsedTimer clock;
    clock.start();
    try {
        connection.select(QStringLiteral("SELECT pg_sleep(5)"));
        ADD_FAILURE() << "the statement was not cancelled";
    } catch (const DbError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("statement timeout"))) << error.message().toStdString();
        EXPECT_TRUE(error.message().endsWith(QStringLiteral(" (") + setting + QLatin1Char(')'))) << error.message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 3000);
    // The connection serves on.
    EXPECT_EQ(connection.select(QStringLiteral("SELECT 1")).rows.size(), 1u);
}

// Rows handed to a receiver as they arrive: the time limit counts what the server does, not a
// receiver holding the rows back (a reader waiting for its cursor, with the server blocked on a
// full socket), and a statement the server sits on is still cancelled in time.
TEST(ServerTimeout, RowsTakenSlowlyAreNoServerDelay)
{
    FV_REQUIRE_ENGINE(Connection::Engine::PostgreSQL);
    const QString setting =
        qEnvironmentVariable("FV_PG_SETTING") + QStringLiteral(" options='-c statement_timeout=1000'");
    Connection connection;
    connection.open(setting);

    // About 20 MB: far more than the socket holds, so the server waits while the receiver does.
    CountingReceiver slow;
    slow.onRow = [](int row) {
        if (row == 1)
            QThread::msleep(1500);
    };
    connection.selectInto(QStringLiteral("SELECT repeat('x', 100) FROM generate_series(1, 200000)"), {}, slow);
    EXPECT_EQ(slow.rows, 200000);

    QElapsedTimer clock;
    clock.start();
    CountingReceiver waiting;
    try {
        connection.selectInto(QStringLiteral("SELECT 1 FROM pg_sleep(5)"), {}, waiting);
        ADD_FAILURE() << "the statement was not cancelled";
    } catch (const DbError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("canceling statement due to statement timeout (") + setting + QLatin1Char(')'));
    }
    EXPECT_LT(clock.elapsed(), 3000);
    // The server's own limit is back for the statements that follow.
    EXPECT_EQ(connection.select(QStringLiteral("SELECT current_setting('statement_timeout')")).rows.at(0).at(0),
              QVariant(QStringLiteral("1s")));
}

// The server's own time limit cannot end a wait for a server that stopped answering: every
// wait for it ends on this side, after the statement limit (1 s here) and the time the server
// is given to answer at all (2 s), with a message naming the server; the statements that
// follow fail at once instead of waiting again, and a Stop does not wait for the server.
TEST(ServerTimeout, AServerThatStopsAnsweringIsGivenUpAtEveryWait)
{
    FV_REQUIRE_ENGINE(Connection::Engine::PostgreSQL);
    const std::string upstream = testServerSocket();

    // How many statements opening takes, and what the connection to a distant server is set to
    // notice on its own: a peer that is gone (keepalives) and data it never acknowledges.
    int openingStatements = 0;
    {
        StallingRelay relay(upstream);
        Connection connection;
        connection.open(settingFor(relay));
        openingStatements = relay.passed();
        const int socket = socketTo(relay.port());
        ASSERT_GE(socket, 0);
        EXPECT_EQ(socketOption(socket, SOL_SOCKET, SO_KEEPALIVE), 1);
        EXPECT_GT(socketOption(socket, IPPROTO_TCP, TCP_KEEPIDLE), 0);
        EXPECT_GT(socketOption(socket, IPPROTO_TCP, TCP_USER_TIMEOUT), 0);
    }
    ASSERT_GE(openingStatements, 2);

    // Opening is held at one of its own statements; other work holds the relay itself just
    // before the wait it is about.
    struct Case
    {
        const char *what;
        int openingPasses; // statements of opening passed on before the hold; -1: all of them
        std::function<void(Connection &, StallingRelay &)> work;
    };
    const auto nothing = [](Connection &, StallingRelay &) {};
    const Case cases[] = {
        {"opening: its first statement", 0, nothing},
        {"opening: its last statement", openingStatements - 1, nothing},
        {"a statement", -1,
         [](Connection &c, StallingRelay &relay) {
             relay.holdAfter(0);
             c.select(QStringLiteral("SELECT 1"));
         }},
        // Run once first, so the statement is prepared; then its rows are held, after the
        // statement that lifts the server's own limit for them.
        {"rows handed to a receiver", -1,
         [](Connection &c, StallingRelay &relay) {
             CountingReceiver receiver;
             c.selectInto(QStringLiteral("SELECT 1"), {}, receiver);
             relay.holdAfter(1);
             c.selectInto(QStringLiteral("SELECT 1"), {}, receiver);
         }},
        {"a batch", -1,
         [](Connection &c, StallingRelay &relay) {
             c.execBatch(QStringLiteral("SELECT ?"), {{1}, {2}, {3}});
             relay.holdAfter(0);
             c.execBatch(QStringLiteral("SELECT ?"), {{1}, {2}, {3}});
         }},
        {"a transaction's end", -1,
         [](Connection &c, StallingRelay &relay) {
             c.beginTransaction();
             c.select(QStringLiteral("SELECT 1"));
             relay.holdAfter(0);
             c.commit();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StallingRelay relay(upstream);
        const QString setting = settingFor(relay);
        relay.holdAfter(c.openingPasses);
        QElapsedTimer clock;
        clock.start();
        Connection connection;
        try {
            connection.open(setting);
            clock.start();
            c.work(connection, relay);
            ADD_FAILURE() << "a server that stopped answering was waited for";
        } catch (const DbError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("did not answer"))) << error.message().toStdString();
            EXPECT_TRUE(error.message().endsWith(QStringLiteral(" (") + setting + QLatin1Char(')')))
                << error.message().toStdString();
        }
        EXPECT_LT(clock.elapsed(), 6000);
        if (connection.isOpen()) {
            clock.start();
            EXPECT_THROW(connection.select(QStringLiteral("SELECT 1")), DbError);
            EXPECT_LT(clock.elapsed(), 500);
        }
    }

    // Stopping a statement sends a cancel request on a connection of its own, which the server
    // never answers either: the Stop returns, and the statement still ends in time.
    StallingRelay relay(upstream);
    Connection connection;
    connection.open(settingFor(relay));
    relay.holdAfter(0);
    std::thread statement([&] { EXPECT_THROW(connection.select(QStringLiteral("SELECT 1")), DbError); });
    QThread::msleep(200);
    QElapsedTimer clock;
    clock.start();
    connection.interrupt();
    EXPECT_LT(clock.elapsed(), 3000);
    statement.join();
    EXPECT_LT(clock.elapsed(), 6000);
}

// The database builder's own requests (is the database there, make it, remove it) go to the
// server's maintenance database on a connection of their own, with the same deadline.
TEST(ServerTimeout, MakingOrRemovingADatabaseOnAServerThatStopsAnsweringIsGivenUp)
{
    FV_REQUIRE_ENGINE(Connection::Engine::PostgreSQL);
    const std::string upstream = testServerSocket();
    const std::pair<const char *, std::function<void(const QString &)>> requests[] = {
        {"making", [](const QString &setting) { createServerDatabase(setting); }},
        {"removing", [](const QString &setting) { dropServerDatabase(setting); }},
    };
    for (const auto &[what, request] : requests) {
        SCOPED_TRACE(what);
        StallingRelay relay(upstream);
        // The connection's first statement reads the statement limit; the next is held.
        relay.holdAfter(1);
        const QString setting = settingFor(relay, QStringLiteral("fvmk_never_%1").arg(QCoreApplication::applicationPid()));
        QElapsedTimer clock;
        clock.start();
        try {
            request(setting);
            ADD_FAILURE() << "a server that stopped answering was waited for";
        } catch (const DbError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("did not answer"))) << error.message().toStdString();
            EXPECT_TRUE(error.message().endsWith(QStringLiteral(" (") + setting + QLatin1Char(')')))
                << error.message().toStdString();
        }
        EXPECT_LT(clock.elapsed(), 6000);
    }
}
