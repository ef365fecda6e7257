#include "sale/catalogue.h"

#include "core/conversions.h"
#include "store/engine.h"
#include "store/itemstore.h"

#include <QHash>

#include <optional>

using namespace Qt::StringLiterals;

namespace sale {
namespace {

struct Planned
{
    ImportPlan plan;
    QList<itemstore::NewItem> added;
    QList<itemstore::ChangedItem> changed;
};

struct Existing
{
    qint64 rowid = 0;
    QString itemname;
    QString price;
};

Outcome<Planned> plan(QSqlDatabase store, const QByteArray& file)
{
    Planned planned;
    const itemfile::Contents contents = itemfile::read(file);
    if (contents.outcome != itemfile::Outcome::Read) {
        planned.plan.problem = contents.problem;
        return planned;
    }
    planned.plan.refused = contents.refusals;

    QList<itemstore::StoredItem> stored;
    if (const QSqlError error = itemstore::readAll(store, stored); error.isValid())
        return Refusal::storeFailed(u"The catalogue could not be read."_s, error);
    // An item is found by its code as the register shows it, which is the text a code stored as
    // a number spells, so a file's "123" is the item another program stored as 123.
    QHash<QString, Existing> byCode;
    byCode.reserve(stored.size());
    const auto text = [](const QVariant& value) {
        return conversions::textOfValue(value).value_or(QString());
    };
    for (const itemstore::StoredItem& item : std::as_const(stored))
        byCode.insert(text(item.storedCode), {item.rowid, text(item.itemname), text(item.price)});

    for (const itemfile::Row& row : contents.rows) {
        if (const auto badPrice = refusePrice(row.item.price)) {
            planned.plan.refused.append({row.line, badPrice->message});
            continue;
        }
        const auto found = byCode.constFind(row.item.itemcode);
        if (found == byCode.cend()) {
            planned.plan.added.append(row.item);
            planned.added.append({row.item.itemcode, row.item.itemname, row.item.price});
        } else if (found->itemname == row.item.itemname && found->price == row.item.price) {
            ++planned.plan.unchanged;
        } else {
            planned.plan.changed.append(row.item);
            planned.changed.append({found->rowid, row.item.itemname, row.item.price});
        }
    }
    std::sort(
        planned.plan.refused.begin(), planned.plan.refused.end(),
        [](const itemfile::Refusal& a, const itemfile::Refusal& b) { return a.line < b.line; });
    return planned;
}

} // namespace

Outcome<ImportPlan> planImport(QSqlDatabase store, const QByteArray& file)
{
    const auto planned = plan(store, file);
    if (!planned)
        return planned.refusal();
    return planned->plan;
}

Outcome<ImportPlan> importItems(QSqlDatabase store, const QByteArray& file,
                                const std::function<void(int written)>& afterWrite)
{
    // The catalogue is read and written in one write transaction, so what the file is compared
    // with is what it changes: no other register adds or changes an item in between.
    std::optional<Outcome<Planned>> planned;
    const QSqlError error = StoreEngine::of(store).inWriteTransaction(store, [&] {
        planned = plan(store, file);
        if (!planned->ok())
            return planned->refusal().error;
        if (!planned->value().plan.canImport())
            return QSqlError();
        return itemstore::writeImport(store, planned->value().added, planned->value().changed,
                                      afterWrite);
    });
    if (planned && !planned->ok())
        return planned->refusal();
    if (error.isValid())
        return Refusal::storeFailed(u"The file was not imported; the catalogue is as it was."_s,
                                    error);
    return planned->value().plan;
}

} // namespace sale
