#pragma once

#include "sale/catalogue.h"
#include "sale/outcome.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace sale {

class LogMove;

// The catalogue of one store, for the items window and the dialogs that add, change, find and
// import items: each call hands back what the window shows next, or the refusal.
class Items
{
public:
    explicit Items(QSqlDatabase store) : m_store(std::move(store)) {}
    // The register's catalogue, whose import has the register's log move take the imported
    // items into the store file soon after, off the window's thread.
    Items(QSqlDatabase store, std::shared_ptr<LogMove> logMove)
        : m_store(std::move(store)), m_logMove(std::move(logMove))
    {
    }

    Outcome<QList<qint64>> readSearchable(
        const std::function<void(qint64 place, const QString& itemcode, const QString& itemname)>&
            take) const;
    Outcome<QList<PlacedItem>> readAt(const QList<qint64>& places) const;

    Outcome<Done> add(const QString& itemcode, const QString& itemname, const QString& price) const;
    Outcome<Done> change(const QString& itemcode, const QString& itemname,
                         const QString& price) const;
    Outcome<Done> setSold(const QString& itemcode, bool sold) const;
    Outcome<Done> remove(const QString& itemcode) const;

    Outcome<ImportPlan> planImport(const QByteArray& file) const;
    Outcome<ImportPlan> import(const QByteArray& file, ImportRows rows = ImportRows::All) const;
    Outcome<qsizetype> exportTo(const QString& path, ExportFormat format, bool overwrite) const;

private:
    QSqlDatabase m_store;
    std::shared_ptr<LogMove> m_logMove;
};

} // namespace sale
