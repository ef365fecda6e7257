#include "store/engine.h"

#include "store/postgresengine.h"
#include "store/sql.h"
#include "store/sqliteengine.h"
#include "values/clock.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// A driver the register has no engine for: a store there is never opened, so the register
// never gives that engine a statement written for another.
class NoEngine final : public StoreEngine
{
public:
    QString driverName() const override { return {}; }
    QString storeOrder() const override { return {}; }
    qint64 lastInsertId(QSqlQuery&) const override { return 0; }
    QSqlError connect(QSqlDatabase& db, const StoreLocation&, int) const override
    {
        return refusal(db);
    }
    StoreLocation location(const QSqlDatabase&) const override { return {}; }
    QSqlError listIndexes(QSqlDatabase db, QStringList&) const override { return refusal(db); }
    QSqlError setUp(QSqlDatabase db) const override { return refusal(db); }
    QSqlError probeWritable(QSqlDatabase db) const override { return refusal(db); }
    QSqlError readVersion(QSqlDatabase db, int&) const override { return refusal(db); }
    QSqlError writeVersion(QSqlDatabase db, int) const override { return refusal(db); }
    QSqlError beginReading(QSqlDatabase db) const override { return refusal(db); }
    QSqlError beginWriting(QSqlDatabase db) const override { return refusal(db); }
    QSqlError checkInPlace(QSqlDatabase db) const override { return refusal(db); }
    void discardFailedWrite(QSqlDatabase) const override {}
    bool isLocked(const QSqlError&) const override { return false; }
    bool isIoError(const QSqlError&) const override { return false; }
    bool isDuplicateKey(const QSqlError&) const override { return false; }

private:
    static QSqlError refusal(const QSqlDatabase& db)
    {
        return QSqlError(u"The store cannot be opened"_s,
                         u"the register cannot keep its store in the database driver "_s +
                             db.driverName(),
                         QSqlError::ConnectionError);
    }
};

} // namespace

const StoreEngine& StoreEngine::of(const QSqlDatabase& db)
{
    return forDriver(db.driverName());
}

const StoreEngine& StoreEngine::forDriver(QStringView driverName)
{
    for (const StoreEngine* engine : {&sqliteEngine(), &postgresEngine()}) {
        if (driverName == engine->driverName())
            return *engine;
    }
    static const NoEngine none;
    return none;
}

QSqlError StoreEngine::commit(QSqlDatabase db) const
{
    QSqlQuery commit(db);
    if (!commit.exec(sql::commit))
        return commit.lastError();
    return {};
}

QString StoreEngine::retireItem() const
{
    return sql::items::retire();
}

QSqlError StoreEngine::takeNumber(QSqlDatabase, qint64&) const
{
    return QSqlError(u"The store keeps no number counter"_s, {}, QSqlError::StatementError);
}

QSqlError StoreEngine::timeNow(QSqlDatabase, QDateTime& now) const
{
    now = Clock::now();
    return {};
}

void StoreEngine::rollback(QSqlDatabase db) const
{
    QSqlQuery(db).exec(sql::rollback);
}
