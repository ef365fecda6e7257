#include "store/preparedstatement.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlResult>

struct PreparedStatement::Kept
{
    QSqlQuery query;
    bool inUse = false;
};

namespace {

using Kept = PreparedStatement::Kept;

// A connection runs a few dozen different statements; a text that is built anew each time (it
// should not be) must not make the kept ones grow without end.
constexpr qsizetype mostKept = 256;

// The statements a connection keeps, held by its driver: they go when the connection goes, and
// only the thread that uses the connection touches them.
class KeptStatements : public QObject
{
public:
    explicit KeptStatements(QSqlDriver* driver) : QObject(driver) {}

    QHash<QString, std::shared_ptr<Kept>> statements;
};

KeptStatements* keptBy(const QSqlDatabase& db)
{
    QSqlDriver* driver = db.driver();
    return driver ? driver->findChild<KeptStatements*>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// A store file's statement that the closing of its connection finalized has no handle left; a
// server's statements are forgotten when their connection is opened again (forget).
bool stillPrepared(const QSqlQuery& query)
{
    const QSqlResult* result = query.result();
    const QVariant handle = result ? result->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return true;
    return *static_cast<void* const*>(handle.constData()) != nullptr;
}

} // namespace

PreparedStatement::PreparedStatement(QSqlDatabase db, const QString& text)
{
    if (KeptStatements* kept = keptBy(db)) {
        auto it = kept->statements.find(text);
        if (it != kept->statements.end() && !(*it)->inUse && !stillPrepared((*it)->query)) {
            kept->statements.erase(it);
            it = kept->statements.end();
        }
        if (it == kept->statements.end()) {
            auto entry = std::make_shared<Kept>(Kept{QSqlQuery(db), false});
            entry->query.setForwardOnly(true);
            if (!entry->query.prepare(text)) {
                m_error = entry->query.lastError();
                m_own.emplace(std::move(entry->query));
                return;
            }
            if (kept->statements.size() >= mostKept)
                kept->statements.clear();
            it = kept->statements.insert(text, std::move(entry));
        }
        // A statement already in use (the same text run within its own use) gets a statement of
        // its own instead.
        if (!(*it)->inUse) {
            (*it)->inUse = true;
            m_kept = *it;
            return;
        }
    }
    m_own.emplace(db);
    m_own->setForwardOnly(true);
    if (!m_own->prepare(text))
        m_error = m_own->lastError();
}

PreparedStatement::~PreparedStatement()
{
    if (!m_kept)
        return;
    // The rows read go; the statement stays prepared for the next use.
    m_kept->query.finish();
    m_kept->inUse = false;
}

QSqlQuery& PreparedStatement::query()
{
    return m_kept ? m_kept->query : *m_own;
}

void PreparedStatement::keepFor(const QSqlDatabase& db)
{
    if (db.driver() && !keptBy(db))
        new KeptStatements(db.driver());
}

void PreparedStatement::forget(const QSqlDatabase& db)
{
    if (KeptStatements* kept = keptBy(db))
        kept->statements.clear();
}
