#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <optional>

// A statement prepared for one use. On a connection that keeps its statements (keepFor), the
// statement prepared at the connection's first use of the same text is used again, so that a
// server answers one round trip per statement instead of three (prepare, execute, release); on
// any other connection it is prepared now and released after the use.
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

    // The connection of this name keeps its statements from now on, until stopKeeping.
    static void keepFor(const QString& connectionName);
    // Drops the statements the connection kept, once it is closed and before it opens again: a
    // new connection to the server knows none of them.
    static void forget(const QString& connectionName);
    // The same, for a connection that goes: one of its name made later keeps nothing.
    static void stopKeeping(const QString& connectionName);

    struct Kept;

private:
    std::optional<QSqlQuery> m_own;
    // Held for the use, so that a statement forgotten meanwhile lives until the use ends.
    std::shared_ptr<Kept> m_kept;
    QString m_connection;
    QString m_text;
    QSqlError m_error;
};
