#include "store/preparedstatement.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <memory>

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

struct Connections
{
    QMutex mutex;
    QSet<QString> keeping;
    QHash<QString, QHash<QString, std::shared_ptr<Kept>>> statements;
};

Connections& connections()
{
    static Connections all;
    return all;
}

} // namespace

PreparedStatement::PreparedStatement(QSqlDatabase db, const QString& text)
    : m_connection(db.connectionName()), m_text(text)
{
    Connections& all = connections();
    {
        QMutexLocker lock(&all.mutex);
        if (all.keeping.contains(m_connection)) {
            auto& kept = all.statements[m_connection];
            if (const auto it = kept.constFind(text); it != kept.cend()) {
                // A statement already in use (the same text run within its own use) gets a
                // statement of its own instead.
                if (!(*it)->inUse) {
                    (*it)->inUse = true;
                    m_kept = *it;
                    return;
                }
            } else {
                auto entry = std::make_shared<Kept>(Kept{QSqlQuery(db), true});
                entry->query.setForwardOnly(true);
                if (!entry->query.prepare(text)) {
                    m_error = entry->query.lastError();
                    m_own.emplace(std::move(entry->query));
                    return;
                }
                if (kept.size() >= mostKept)
                    kept.clear();
                kept.insert(text, entry);
                m_kept = std::move(entry);
                return;
            }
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
    Connections& all = connections();
    QMutexLocker lock(&all.mutex);
    m_kept->inUse = false;
    // The last holder of a forgotten statement releases it outside the lock.
    std::shared_ptr<Kept> last = std::move(m_kept);
    lock.unlock();
}

QSqlQuery& PreparedStatement::query()
{
    return m_kept ? m_kept->query : *m_own;
}

void PreparedStatement::keepFor(const QString& connectionName)
{
    Connections& all = connections();
    QMutexLocker lock(&all.mutex);
    all.keeping.insert(connectionName);
}

void PreparedStatement::forget(const QString& connectionName)
{
    Connections& all = connections();
    QHash<QString, std::shared_ptr<Kept>> dropped;
    {
        QMutexLocker lock(&all.mutex);
        dropped = all.statements.take(connectionName);
    }
    // Released outside the lock.
}

void PreparedStatement::stopKeeping(const QString& connectionName)
{
    {
        Connections& all = connections();
        QMutexLocker lock(&all.mutex);
        all.keeping.remove(connectionName);
    }
    forget(connectionName);
}
