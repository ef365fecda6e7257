#include "store/writetransaction.h"

#include "store/engine.h"

#include <utility>

WriteTransaction::WriteTransaction(QSqlDatabase db) : m_db(std::move(db)) {}

WriteTransaction::~WriteTransaction()
{
    if (m_open)
        abandon({});
}

QSqlError WriteTransaction::begin()
{
    const StoreEngine& engine = StoreEngine::of(m_db);
    if (const QSqlError error = engine.beginWriting(m_db); error.isValid())
        return error;
    m_open = true;
    // A store file replaced under the register takes no write, as a sale's line does not: what
    // would be written would go into the file that is gone.
    if (const QSqlError error = engine.checkInPlace(m_db); error.isValid()) {
        abandon(error);
        return error;
    }
    return {};
}

QSqlError WriteTransaction::commit()
{
    const QSqlError error = StoreEngine::of(m_db).commit(m_db);
    if (error.isValid())
        abandon(error);
    m_open = false;
    return error;
}

void WriteTransaction::abandon(const QSqlError& error)
{
    m_open = false;
    const StoreEngine& engine = StoreEngine::of(m_db);
    // A failed commit may have ended the transaction already; the rollback then does nothing.
    engine.rollback(m_db);
    // A commit whose flush failed is in the store's log all the same, and would come back when
    // the store is next opened after a crash; the register has reported it as not done.
    if (engine.isIoError(error))
        engine.discardFailedWrite(m_db);
}

QSqlError WriteTransaction::run(QSqlDatabase db, const std::function<QSqlError()>& work)
{
    WriteTransaction transaction(std::move(db));
    if (const QSqlError error = transaction.begin(); error.isValid())
        return error;
    if (const QSqlError error = work(); error.isValid()) {
        transaction.abandon(error);
        return error;
    }
    return transaction.commit();
}
