#include "store/postgresengine.h"

#include "store/connection.h"
#include "store/preparedstatement.h"
#include "store/serveraddress.h"
#include "store/sql.h"
#include "values/conversions.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <libpq-events.h>
#include <libpq-fe.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <optional>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// What the engine keeps about a connection between the calls of one action: on its driver,
// which every copy of the connection shares and which outlives a reconnection.
const char* const transactionKey = "kelTransaction";
const char* const autocommitWriteKey = "kelAutocommitWrite";
const char* const lockTimeoutKey = "kelLockTimeout";
const char* const serverKey = "kelServer";
const char* const answerLimitKey = "kelAnswerLimit";
// The server's time when the write transaction took the store's write lock, in ms since the
// epoch.
const char* const writeTimeKey = "kelWriteTime";
// A transaction whose commit's answer was lost and whose outcome the server has not told yet,
// and the server process that ran it.
const char* const unsettledKey = "kelUnsettled";
const char* const unsettledBackendKey = "kelUnsettledBackend";

// The errors the engine makes itself about a commit whose answer was lost.
const QString outcomeUnknownCode = u"kel-outcome-unknown"_s;
const QString savedAfterAllCode = u"kel-saved-after-all"_s;

// The key of the store's write lock, the same for every till: the bytes of "kelstore".
constexpr qint64 writeLockKey = 0x6b656c73746f7265;

PGconn* connectionOf(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// Whether the connection is inside a transaction the register began. The driver may still be
// reading the records of the last statement, and libpq then cannot tell.
bool inTransaction(const QSqlDatabase& db, PGconn* connection)
{
    if (db.driver()->property(transactionKey).isValid())
        return true;
    const PGTransactionStatusType status =
        connection ? PQtransactionStatus(connection) : PQTRANS_IDLE;
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

QString shownServer(const QSqlDatabase& db)
{
    return db.driver() ? db.driver()->property(serverKey).toString() : QString();
}

QSqlError run(QSqlDatabase db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        return query.lastError();
    return {};
}

QSqlError lostConnection(const QSqlDatabase& db, const QSqlError& reason)
{
    return QSqlError(
        u"The connection to the store's server %1 was lost; the register connects again at the "
        "next action"_s.arg(shownServer(db)),
        reason.databaseText().trimmed(), QSqlError::ConnectionError);
}

// Keeps watch over the register's connection from a thread of its own: when the till has sent
// the server a request and no answer has come for longer than the limit, it shuts the socket
// down under the statement that waits, which then fails as with a lost connection. What the
// socket has sent the kernel counts (TCP_INFO), and libpq tells of every answer as it comes (an
// event of the connection), so the watch needs no word from the statements; a connection whose
// every request has been answered is idle and left alone. A server process that is stopped
// keeps its socket, and its kernel acknowledges what it is sent, so neither keepalives nor
// tcp_user_timeout notice it, and a cancel request waits for the stopped process as all else.
class AnswerWatch
{
public:
    // Never destroyed: libpq tells of a connection's end whenever it comes, the end of the
    // program included, and the thread watches until then.
    static AnswerWatch& instance()
    {
        static AnswerWatch* const watch = new AnswerWatch;
        return *watch;
    }

    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // Watches the open connection, idle now; until libpq ends it, or forget.
    void watch(PGconn* connection, int limitMs)
    {
        const int socket = PQsocket(connection);
        const std::optional<quint64> sent = bytesSent(socket);
        if (!sent)
            return;
        const std::lock_guard lock(m_mutex);
        // The connection passes itself to its events, which find it here by it.
        if (!m_watched.contains(connection) &&
            PQregisterEventProc(connection, &AnswerWatch::event, "kel answer watch", connection) ==
                0)
            return;
        m_watched[connection] = {socket, limitMs, *sent, {}};
        m_givenUp = 0;
        if (!m_running) {
            m_running = true;
            std::thread([this] { run(); }).detach();
        }
    }

    void forget(PGconn* connection)
    {
        const std::lock_guard lock(m_mutex);
        m_watched.erase(connection);
    }

    int givenUp() const { return m_givenUp; }

private:
    using Clock = std::chrono::steady_clock;

    AnswerWatch() = default;

    struct Watched
    {
        int socket;
        int limitMs;
        // What the socket had sent when the last answer came.
        quint64 sentAtAnswer;
        // When the watch first saw a request since.
        std::optional<Clock::time_point> waitingSince;
    };

    // What the socket has sent so far; none when the kernel cannot tell (no TCP socket, or a
    // kernel that does not count it).
    static std::optional<quint64> bytesSent(int socket)
    {
        tcp_info info{};
        socklen_t size = sizeof info;
        if (socket < 0 || getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
            size < offsetof(tcp_info, tcpi_bytes_sent) + sizeof info.tcpi_bytes_sent)
            return std::nullopt;
        return info.tcpi_bytes_sent;
    }

    static int event(PGEventId id, void*, void* passThrough)
    {
        // Registering runs the event at once, under the watch's own lock.
        if (id != PGEVT_CONNDESTROY && id != PGEVT_RESULTCREATE)
            return 1;
        auto* connection = static_cast<PGconn*>(passThrough);
        AnswerWatch& watch = instance();
        const std::lock_guard lock(watch.m_mutex);
        const auto watched = watch.m_watched.find(connection);
        if (watched == watch.m_watched.end())
            return 1;
        if (id == PGEVT_CONNDESTROY) {
            watch.m_watched.erase(watched);
        } else if (id == PGEVT_RESULTCREATE) {
            watched->second.sentAtAnswer =
                bytesSent(watched->second.socket).value_or(watched->second.sentAtAnswer);
            watched->second.waitingSince.reset();
        }
        return 1;
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait_for(lock, std::chrono::milliseconds(100));
            const Clock::time_point now = Clock::now();
            for (auto& [connection, watched] : m_watched) {
                const std::optional<quint64> sent = bytesSent(watched.socket);
                if (!sent || *sent <= watched.sentAtAnswer) {
                    watched.waitingSince.reset();
                    continue;
                }
                if (!watched.waitingSince)
                    watched.waitingSince = now;
                if (now - *watched.waitingSince > std::chrono::milliseconds(watched.limitMs)) {
                    // Said before the socket is shut: the till's thread wakes at the shutdown
                    // and words its message at once, and must find that the wait was given up,
                    // not that the connection was lost.
                    m_givenUp = watched.limitMs;
                    shutdown(watched.socket, SHUT_RDWR);
                    watched.waitingSince.reset();
                    watched.sentAtAnswer = *sent;
                }
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<PGconn*, Watched> m_watched;
    std::atomic<int> m_givenUp = 0;
    bool m_running = false;
};

QSqlError outcomeUnknown(const QSqlDatabase& db, const QSqlError& reason)
{
    return QSqlError(u"The store's server %1 has not said yet whether the last action was "
                     "saved"_s.arg(shownServer(db)),
                     reason.databaseText().trimmed(), QSqlError::TransactionError,
                     outcomeUnknownCode);
}

QSqlError savedAfterAll(const QSqlDatabase& db)
{
    return QSqlError(
        u"The store's server %1 saved the last action after all"_s.arg(shownServer(db)), {},
        QSqlError::TransactionError, savedAfterAllCode);
}

class PostgresEngine final : public StoreEngine
{
public:
    QString driverName() const override { return u"QPSQL"_s; }

    // The ordering key every table has, filled by the server as records are added.
    bool sharedByTills() const override { return true; }
    QString storeOrder() const override { return sql::postgres::storeOrder; }
    bool generatesStoreOrder() const override { return true; }

    // The driver's last insert id rests on OIDs, which the tables do not have: the insert hands
    // its record's place back itself.
    QString insertReturningId(const QString& insert) const override
    {
        return insert + sql::postgres::returningPlace;
    }

    // The tables keep every value as text: a number the register writes (a merged quantity, a
    // line's total) as the text the register shows of it, which it reads back as that number.
    QVariant storedForm(const QVariant& value) const override
    {
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return conversions::generalNumberText(value.toDouble());
        case QMetaType::Int:
        case QMetaType::LongLong:
            return QString::number(value.toLongLong());
        default:
            return boundForm(value);
        }
    }

    // The server's text holds no NUL character, and the driver would cut the statement at one:
    // a text with one (pasted, or from a scanner) goes as the replacement character in its
    // place, as a store file does with half of a surrogate pair.
    QVariant boundForm(const QVariant& value) const override
    {
        if (value.typeId() != QMetaType::QString)
            return value;
        QString text = value.toString();
        if (!text.contains(QChar(u'\0')))
            return value;
        text.replace(QChar(u'\0'), QChar::ReplacementCharacter);
        return text;
    }

    qint64 lastInsertId(QSqlQuery& insert) const override
    {
        return insert.next() ? insert.value(0).toLongLong() : 0;
    }

    QSqlError connect(QSqlDatabase& db, const StoreLocation& location,
                      int busyTimeoutMs) const override
    {
        if (location.isFile())
            return QSqlError(u"The store cannot be opened"_s,
                             u"a store file is not opened on a server"_s,
                             QSqlError::ConnectionError);
        const std::optional<ServerAddress>& address = location.address();
        if (!address)
            return QSqlError(u"The store cannot be opened"_s, location.problem(),
                             QSqlError::ConnectionError);
        db.setHostName(address->host);
        db.setPort(address->port);
        db.setUserName(address->user);
        db.setDatabaseName(address->database);
        db.setPassword({});
        // A server that does not answer is given up on after seconds, not after minutes: at
        // the connection, and when the network under an open one is cut without a word.
        db.setConnectOptions(u"connect_timeout=5;application_name=kel;keepalives=1;"
                             "keepalives_idle=10;keepalives_interval=3;keepalives_count=3;"
                             "tcp_user_timeout=15000"_s);
        db.driver()->setProperty(serverKey, address->shown());
        db.driver()->setProperty(lockTimeoutKey, busyTimeoutMs);
        if (!db.open())
            return serverOpenFailure(db, db.lastError());
        return {};
    }

    StoreLocation location(const QSqlDatabase& db) const override
    {
        return StoreLocation::server(
            ServerAddress{db.userName(), db.hostName(), db.port(), db.databaseName()});
    }

    QSqlError listIndexes(QSqlDatabase db, QStringList& names) const override
    {
        return sql::readTexts(db, sql::postgres::indexNames, names);
    }

    // Every commit is on the server's disk before its answer comes, whatever the server's own
    // setting; another till's write lock is waited for as long as a store file's.
    // The register's own connection has the server stop a statement that runs too long, and
    // itself waits no longer than its limit for any answer.
    QSqlError setUp(QSqlDatabase db) const override
    {
        if (const QSqlError error = run(db, sql::postgres::durableCommits); error.isValid())
            return error;
        const int timeout = db.driver()->property(lockTimeoutKey).toInt();
        if (const QSqlError error =
                sql::run(db, sql::postgres::lockTimeout, {QString::number(timeout)});
            error.isValid())
            return error;
        const int answerLimit = db.driver()->property(answerLimitKey).toInt();
        if (answerLimit <= 0)
            return {};
        if (const QSqlError error =
                sql::run(db, sql::postgres::statementTimeout,
                         {QString::number(StoreConnection::statementTimeoutMs)});
            error.isValid())
            return error;
        if (PGconn* connection = connectionOf(db))
            AnswerWatch::instance().watch(connection, answerLimit);
        return {};
    }

    void limitAnswerWait(QSqlDatabase db, int limitMs) const override
    {
        if (db.driver())
            db.driver()->setProperty(answerLimitKey, limitMs);
    }

    int answerWaitGivenUp() const override { return AnswerWatch::instance().givenUp(); }

    QSqlError probeWritable(QSqlDatabase db) const override
    {
        QSqlError error = run(db, sql::postgres::beginWriting);
        if (!error.isValid())
            error = run(db, sql::postgres::probeWrite);
        run(db, sql::rollback);
        return error;
    }

    QSqlError readVersion(QSqlDatabase db, int& version) const override
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(sql::postgres::readVersion))
            return query.lastError();
        if (!query.next()) {
            return query.lastError().isValid()
                       ? query.lastError()
                       : QSqlError(u"The store's version could not be read"_s, {},
                                   QSqlError::StatementError);
        }
        version = query.value(0).toInt();
        return {};
    }

    QSqlError writeVersion(QSqlDatabase db, int version) const override
    {
        return sql::run(db, sql::postgres::writeVersion, {version});
    }

    // One state of the store throughout, which nothing may change through it.
    QSqlError beginReading(QSqlDatabase db) const override
    {
        if (const QSqlError error = reconnectIfLost(db); error.isValid())
            return error;
        if (const QSqlError error = run(db, sql::postgres::beginReading); error.isValid())
            return error;
        // No id: a reading transaction has nothing to look up.
        db.driver()->setProperty(transactionKey, qint64(0));
        return {};
    }

    // Every till's write transaction takes the same lock first, so what it reads (the open
    // session, a sale's record) stays true until it commits, as a store file's write lock
    // keeps it. The transaction's id is kept to find out, should the answer to the commit be
    // lost with the connection, whether it was saved.
    QSqlError beginWriting(QSqlDatabase db) const override
    {
        if (const QSqlError error = reconnectIfLost(db); error.isValid())
            return error;
        if (const QSqlError error = run(db, sql::postgres::beginWriting); error.isValid())
            return error;
        PreparedStatement statement(db, sql::postgres::writeLock);
        QSqlQuery& lock = statement.query();
        if (const QSqlError error = sql::run(statement, {writeLockKey}); error.isValid()) {
            run(db, sql::rollback);
            return error;
        }
        if (!lock.next()) {
            const QSqlError error = lock.lastError();
            run(db, sql::rollback);
            return error;
        }
        db.driver()->setProperty(transactionKey, lock.value(0).toLongLong());
        db.driver()->setProperty(writeTimeKey, lock.value(1).toLongLong());
        return {};
    }

    // The shop's tills file their sales by one clock, the server's; under a write transaction,
    // the time came with its lock, and costs no round trip.
    QSqlError timeNow(QSqlDatabase db, QDateTime& now) const override
    {
        if (const QVariant locked = db.driver()->property(writeTimeKey); locked.isValid()) {
            now = QDateTime::fromMSecsSinceEpoch(locked.toLongLong());
            return {};
        }
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(sql::postgres::serverTime))
            return query.lastError();
        if (!query.next()) {
            return query.lastError().isValid()
                       ? query.lastError()
                       : QSqlError(u"The server's clock could not be read"_s, {},
                                   QSqlError::StatementError);
        }
        now = QDateTime::fromMSecsSinceEpoch(query.value(0).toLongLong());
        return {};
    }

    // A commit whose answer was lost may have been saved or not: the server knows which, once
    // the till is connected again. A saved one is the action done, and the register must not
    // do it again; one that was not saved is refused as lost.
    // When the server cannot be asked at once (it cannot be reached, or cannot tell yet), the
    // action is neither done nor refused: its outcome is not known yet, and the transaction's
    // id is kept until the next action asks again (settle).
    QSqlError commit(QSqlDatabase db) const override
    {
        const QVariant transaction = db.driver()->property(transactionKey);
        db.driver()->setProperty(transactionKey, QVariant());
        db.driver()->setProperty(writeTimeKey, QVariant());
        // The server process is known only while the connection stands.
        PGconn* connection = connectionOf(db);
        const int lostBackend = connection ? PQbackendPID(connection) : 0;
        QSqlQuery commit(db);
        if (commit.exec(sql::commit))
            return {};
        const QSqlError error = commit.lastError();
        commit.finish();
        if (!isConnectionLost(error))
            return error;
        if (transaction.toLongLong() == 0)
            return lostConnection(db, error);
        db.driver()->setProperty(unsettledKey, transaction);
        db.driver()->setProperty(unsettledBackendKey, lostBackend);
        switch (settle(db)) {
        case Settled::Saved:
            return {};
        case Settled::NotSaved:
            return lostConnection(db, error);
        case Settled::Unknown:
            break;
        }
        return outcomeUnknown(db, error);
    }

    void rollback(QSqlDatabase db) const override
    {
        db.driver()->setProperty(transactionKey, QVariant());
        db.driver()->setProperty(writeTimeKey, QVariant());
        db.driver()->setProperty(autocommitWriteKey, QVariant());
        PGconn* connection = connectionOf(db);
        if (connection && PQstatus(connection) == CONNECTION_OK)
            run(db, sql::rollback);
    }

    // Outside the caller's transaction, a write is a transaction of its own, so that a commit
    // whose answer is lost can be looked up as the caller's can.
    QSqlError beginAutocommitWrite(QSqlDatabase db) const override
    {
        if (const QSqlError error = reconnectIfLost(db); error.isValid())
            return error;
        if (inTransaction(db, connectionOf(db)))
            return {};
        if (const QSqlError error = run(db, sql::postgres::beginWriting); error.isValid())
            return error;
        QSqlQuery id(db);
        id.setForwardOnly(true);
        if (!id.exec(sql::postgres::transactionId) || !id.next()) {
            const QSqlError error = id.lastError();
            run(db, sql::rollback);
            return error;
        }
        db.driver()->setProperty(transactionKey, id.value(0).toLongLong());
        db.driver()->setProperty(autocommitWriteKey, true);
        return {};
    }

    QSqlError endAutocommitWrite(QSqlDatabase db, const QSqlError& written) const override
    {
        if (!db.driver()->property(autocommitWriteKey).toBool())
            return written;
        db.driver()->setProperty(autocommitWriteKey, QVariant());
        if (written.isValid()) {
            rollback(db);
            return isConnectionLost(written) ? lostConnection(db, written) : written;
        }
        return commit(db);
    }

    // A connection the server ended while the till stood idle (a restart, an administrator)
    // has its news waiting already: reading it costs no round trip.
    // A transaction whose outcome is not known yet is settled first, before anything else.
    QSqlError reconnectIfLost(QSqlDatabase db) const override
    {
        PGconn* connection = connectionOf(db);
        const bool unsettled = db.driver()->property(unsettledKey).isValid();
        if (connection && db.isOpen()) {
            // A transaction that lost its connection is over: what follows must not go on
            // without it on a new one.
            const bool inside = inTransaction(db, connection);
            // The server's last words and the end of the connection may come in two reads.
            for (int read = 0; read < 2 && PQstatus(connection) == CONNECTION_OK && !inside; ++read)
                PQconsumeInput(connection);
            if (PQstatus(connection) == CONNECTION_OK && (inside || !unsettled))
                return {};
            if (inside)
                return lostConnection(db, QSqlError());
        }
        if (!unsettled)
            return reopen(db);
        switch (settle(db)) {
        case Settled::Saved:
            return savedAfterAll(db);
        case Settled::NotSaved:
            return {};
        case Settled::Unknown:
            break;
        }
        return outcomeUnknown(db, db.lastError());
    }

    QSqlError checkInPlace(QSqlDatabase) const override { return {}; }
    // The server keeps what it reported as failed out of the store itself.
    void discardFailedWrite(QSqlDatabase) const override {}

    QString retireItem() const override { return sql::postgres::retireItem; }

    // The tables, their indexes, the closed day's guard, the counter, the version row and the
    // reporting views.
    QStringList creationStatements() const override
    {
        return sql::postgres::createStore() + sql::postgres::createReportingViews();
    }

    bool keepsNumberCounter() const override { return true; }

    QSqlError takeNumber(QSqlDatabase db, qint64& number) const override
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(sql::postgres::takeNumber))
            return query.lastError();
        if (!query.next()) {
            return query.lastError().isValid() ? query.lastError()
                                               : QSqlError(u"The store holds no number counter"_s,
                                                           {}, QSqlError::StatementError);
        }
        number = query.value(0).toLongLong();
        return {};
    }

    // The server's SQLSTATE: a deadlock, a lock not granted within the lock timeout.
    bool isLocked(const QSqlError& error) const override
    {
        const QString code = error.nativeErrorCode();
        return code == u"40P01"_s || code == u"55P03"_s;
    }

    // The server's disk or system failed it.
    bool isIoError(const QSqlError& error) const override
    {
        return error.nativeErrorCode().startsWith(u"58"_s);
    }

    bool isDuplicateKey(const QSqlError& error) const override
    {
        return error.nativeErrorCode() == u"23505"_s;
    }

    // A connection exception, the server shutting down or ending the connection, or no answer
    // at all: every answer of the server carries its SQLSTATE, and the driver gives none when the
    // connection broke before one came. An error the register makes itself (a record no longer
    // there) has no SQLSTATE either, and is not the driver's.
    bool isOutcomeUnknown(const QSqlError& error) const override
    {
        return error.nativeErrorCode() == outcomeUnknownCode;
    }

    bool isSavedAfterAll(const QSqlError& error) const override
    {
        return error.nativeErrorCode() == savedAfterAllCode;
    }

    bool isConnectionLost(const QSqlError& error) const override
    {
        if (!error.isValid() || isOutcomeUnknown(error) || isSavedAfterAll(error))
            return false;
        const QString code = error.nativeErrorCode();
        return error.type() == QSqlError::ConnectionError || code.startsWith(u"08"_s) ||
               code == u"57P01"_s || code == u"57P02"_s || code == u"57P03"_s ||
               (code.isEmpty() && error.driverText().startsWith(u"QPSQL"_s));
    }

private:
    enum class Settled { Saved, NotSaved, Unknown };

    // Asks the server what became of the transaction whose commit's answer was lost, on a new
    // connection when the old one is gone; forgets it once the server has said.
    Settled settle(QSqlDatabase db) const
    {
        const QVariant transaction = db.driver()->property(unsettledKey);
        PGconn* connection = connectionOf(db);
        if (!connection || !db.isOpen() || PQstatus(connection) != CONNECTION_OK) {
            if (reopen(db).isValid())
                return Settled::Unknown;
        }
        QString status = statusOf(db, transaction);
        // The server may not have noticed yet that the connection is gone, and the commit may
        // still be under way there: the till's old server process is ended, and waited for,
        // before the answer counts.
        const qint64 lostBackend = db.driver()->property(unsettledBackendKey).toLongLong();
        if (status == u"in progress"_s && lostBackend > 0) {
            const int waitMs = db.driver()->property(lockTimeoutKey).toInt();
            if (!sql::run(db, sql::postgres::endBackend, {lostBackend, qint64(waitMs)}).isValid())
                status = statusOf(db, transaction);
        }
        if (status != u"committed"_s && status != u"aborted"_s)
            return Settled::Unknown;
        db.driver()->setProperty(unsettledKey, QVariant());
        db.driver()->setProperty(unsettledBackendKey, QVariant());
        return status == u"committed"_s ? Settled::Saved : Settled::NotSaved;
    }

    // committed, aborted or in progress; empty when the server could not say.
    static QString statusOf(QSqlDatabase db, const QVariant& transaction)
    {
        QSqlQuery status(db);
        status.setForwardOnly(true);
        if (sql::run(status, sql::postgres::transactionStatus, {transaction}).isValid() ||
            !status.next())
            return {};
        return status.value(0).toString();
    }

    QSqlError reopen(QSqlDatabase db) const
    {
        db.driver()->setProperty(transactionKey, QVariant());
        db.driver()->setProperty(autocommitWriteKey, QVariant());
        db.driver()->setProperty(writeTimeKey, QVariant());
        if (PGconn* connection = connectionOf(db))
            AnswerWatch::instance().forget(connection);
        db.close();
        // The new connection knows none of the statements the old one prepared.
        PreparedStatement::forget(db);
        if (!db.open())
            return serverOpenFailure(db, db.lastError());
        return setUp(db);
    }
};

} // namespace

const StoreEngine& postgresEngine()
{
    static const PostgresEngine engine;
    return engine;
}

QSqlError serverOpenFailure(QSqlDatabase db, const QSqlError& error)
{
    const QString server = shownServer(db);
    // Asking whether the server answers at all needs no login.
    const QByteArray host = db.hostName().toUtf8();
    const QByteArray port = QByteArray::number(db.port());
    const char* const keywords[] = {"host", "port", "connect_timeout", nullptr};
    const char* const values[] = {host.constData(), port.constData(), "5", nullptr};
    const PGPing answer = PQpingParams(keywords, values, 0);
    const QString reason = error.databaseText().trimmed();
    if (answer == PQPING_NO_RESPONSE || answer == PQPING_NO_ATTEMPT)
        return QSqlError(u"The store's server %1 cannot be reached"_s.arg(server), reason,
                         QSqlError::ConnectionError);
    if (answer == PQPING_REJECT)
        return QSqlError(u"The store's server %1 does not take connections now"_s.arg(server),
                         reason, QSqlError::ConnectionError);
    return QSqlError(u"The store's server %1 refused the login"_s.arg(server), reason,
                     QSqlError::ConnectionError);
}
