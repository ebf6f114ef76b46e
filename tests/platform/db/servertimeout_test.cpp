// A team's server that does not answer: opening gives up after the connection's time limit
// with a message naming the server, and a statement the server sits on is cancelled, while rows
// a receiver takes slowly are not.
#include "countingReceiver.h"
#include "qstring_printer.h"
#include "support/fvdb_fixture.h"

#include "platform/db/dbConnection.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>


#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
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
