#pragma once

#include <QSqlDatabase>
#include <QSqlError>

#include <functional>

// The one way the store is written in a transaction: begun under the store's write lock (BEGIN
// IMMEDIATE on a store file, the shop's lock on a server) on a store still in its place, and
// committed; a transaction that fails, in its work or in its commit, is ended so that the store
// holds what it held before, now and after a crash: rolled back, and when the disk failed, the
// half-written write discarded for good (StoreEngine::discardFailedWrite). A commit whose answer
// the server lost is looked up there before it counts as failed (StoreEngine::commit).
class WriteTransaction
{
public:
    explicit WriteTransaction(QSqlDatabase db);
    // A transaction begun and neither committed nor abandoned is rolled back.
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    [[nodiscard]] QSqlError begin();
    // Commits what was written since begin; when the commit fails, the transaction is abandoned
    // with the commit's error.
    [[nodiscard]] QSqlError commit();
    // Ends the transaction after its work failed with error (invalid for a refusal of the
    // caller's own): rolls it back and, when the disk failed, discards the write for good.
    void abandon(const QSqlError& error);

    // Begins, runs work and commits when work succeeds; the error of the step that failed.
    [[nodiscard]] static QSqlError run(QSqlDatabase db, const std::function<QSqlError()>& work);

private:
    QSqlDatabase m_db;
    bool m_open = false;
};
