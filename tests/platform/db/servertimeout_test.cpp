// A team's server that does not answer: opening gives up after the connection's time limit
// with a message naming the server, a statement the server sits on is cancelled, while rows
// a receiver takes slowly are not, and a server that stops answering after the connection was
// made is given up at whatever the program was waiting for.
#include "countingReceiver.h"
#include "qstring_printer.h"
#include "support/fvdb_fixture.h"
#include "support/stallingRelay.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbServerDatabase.h"
#include "platform/db/dbServerSetting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace plat::db;

namespace {

// A port on 127.0.0.1 that takes connections (the system completes them from the backlog)
// and never says a word: what a hung server looks like from outside.
class SilentServer
{
public:
    SilentServer() { m_socket = listenOnLoopback(m_port); }
    ~SilentServer() { ::close(m_socket); }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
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

int socketOption(int fd, int level, int option)
{
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, level, option, &value, &length) == 0 ? value : -1;
}

// The error of a wait given up on a server that stopped answering: it says so and ends with the
// server's setting.
void expectGivenUpNaming(const DbError &error, const QString &setting)
{
    EXPECT_TRUE(error.message().contains(QStringLiteral("did not answer"))) << error.message().toStdString();
    EXPECT_TRUE(error.message().endsWith(QStringLiteral(" (") + setting + QLatin1Char(')'))) << error.message().toStdString();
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
            expectGivenUpNaming(error, setting);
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
            expectGivenUpNaming(error, setting);
        }
        EXPECT_LT(clock.elapsed(), 6000);
    }
}
