#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <optional>

// A statement prepared for one use. On a connection that keeps its statements (keepFor), the
// statement prepared at the connection's first use of the same text is used again: preparing
// one costs a store file about as much as running it, and a server a round trip of its own (and
// one more to release it), while a sale's every action runs the same few statements. On any other
// connection it is prepared now and released after the use. A kept statement is finished after
// every use, so that no read stays open on the connection.
class PreparedStatement
{
public:
    PreparedStatement(QSqlDatabase db, const QString& text);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    // Why the statement could not be prepared; then query() must not be run.
    QSqlError error() const { return m_error; }
    // Forward only, its bound values those of this use alone.
    QSqlQuery& query();

    // The connection keeps its statements from now on, for as long as it lasts.
    static void keepFor(const QSqlDatabase& db);
    // Drops the statements the connection kept, once it is closed and before it opens again: a
    // new connection to the server knows none of them.
    static void forget(const QSqlDatabase& db);

    struct Kept;

private:
    std::optional<QSqlQuery> m_own;
    // Held for the use, so that a statement forgotten meanwhile lives until the use ends.
    std::shared_ptr<Kept> m_kept;
    QSqlError m_error;
};
