#include "sale/catalogue.h"

#include "store/engine.h"
#include "store/itemstore.h"
#include "store/writetransaction.h"
#include "values/conversions.h"

#include <QDir>
#include <QFileInfo>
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
    // The items whose being on sale the file changes, by the code as tblitem holds it.
    QList<std::pair<QVariant, bool>> soldChanged;
};

struct Existing
{
    qint64 rowid = 0;
    QVariant storedCode;
    QString itemname;
    QString price;
    bool sold = true;
};

// Prices are compared by what they are worth, so "2.5" in a file is the stored "2.50"; a price
// that is no number to the register is compared as written.
bool samePrice(const QString& stored, const QString& file)
{
    const auto storedValue = conversions::Currency::fromText(stored);
    const auto fileValue = conversions::Currency::fromText(file);
    if (storedValue && fileValue)
        return *storedValue == *fileValue;
    return stored == file;
}

bool allDigits(QStringView code)
{
    return !code.isEmpty() &&
           std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A code of digits without its leading zeros, so that 123, 0123 and 00123 meet.
QString withoutLeadingZeros(const QString& code)
{
    qsizetype zeros = 0;
    while (zeros + 1 < code.size() && code[zeros] == u'0')
        ++zeros;
    return code.sliced(zeros);
}

Outcome<Planned> plan(QSqlDatabase store, const QByteArray& file)
{
    Planned planned;
    const itemfile::Contents contents = itemfile::read(file);
    planned.plan.encoding = contents.encoding;
    planned.plan.separator = contents.separator;
    planned.plan.header = contents.header;
    if (contents.result != itemfile::ReadResult::Read) {
        planned.plan.problem = contents.problem;
        return planned;
    }
    planned.plan.refused = contents.refusedLines;

    QList<itemstore::StoredItem> stored;
    if (const QSqlError error = itemstore::readAll(store, stored); error.isValid())
        return Refusal::readFailed(store, u"The catalogue could not be read."_s, error);
    // An item is found by its code as the register shows it, which is the text a code stored as
    // a number spells, so a file's "123" is the item another program stored as 123.
    QHash<QString, Existing> byCode;
    byCode.reserve(stored.size());
    // A code of digits is also known by its value, to warn of a code that lost its leading
    // zeros in a spreadsheet (00123 opened and saved again is 123).
    QHash<QString, QString> byDigits;
    const auto text = [](const QVariant& value) {
        return conversions::textOfValue(value).value_or(QString());
    };
    for (const itemstore::StoredItem& item : std::as_const(stored)) {
        const QString code = text(item.storedCode);
        byCode.insert(
            code, {item.rowid, item.storedCode, text(item.itemname), text(item.price), item.sold});
        if (allDigits(code))
            byDigits.insert(withoutLeadingZeros(code), code);
    }

    for (const itemfile::Row& row : contents.rows) {
        if (const auto badPrice = refusePrice(row.item.price)) {
            planned.plan.refused.append({row.line, badPrice->message, row.fields});
            continue;
        }
        const auto found = byCode.constFind(row.item.itemcode);
        if (found == byCode.cend()) {
            if (allDigits(row.item.itemcode)) {
                const auto similar = byDigits.constFind(withoutLeadingZeros(row.item.itemcode));
                if (similar != byDigits.cend()) {
                    planned.plan.warnings.append(
                        {row.line,
                         u"the item code \"%1\" is added as a new item, but the catalogue has "
                         "\"%2\": a spreadsheet may have dropped its leading zeros; write the code "
                         "as \"%2\" to change that item"_s.arg(row.item.itemcode, *similar)});
                }
            }
            planned.plan.added.append(row.item);
            planned.added.append({row.item.itemcode, row.item.itemname, row.item.price});
            if (row.item.sold == false)
                planned.soldChanged.append({row.item.itemcode, false});
            continue;
        }
        const bool soldChanges = row.item.sold.has_value() && *row.item.sold != found->sold;
        if (found->itemname == row.item.itemname && samePrice(found->price, row.item.price)) {
            if (!soldChanges) {
                ++planned.plan.unchanged;
                continue;
            }
            // Only its being on sale changes: the name and price it has stay as written.
            planned.plan.changed.append(row.item);
            planned.soldChanged.append({found->storedCode, *row.item.sold});
            continue;
        }
        planned.plan.changed.append(row.item);
        planned.changed.append({found->rowid, row.item.itemname, row.item.price});
        if (soldChanges)
            planned.soldChanged.append({found->storedCode, *row.item.sold});
    }
    std::sort(planned.plan.refused.begin(), planned.plan.refused.end(),
              [](const itemfile::RefusedLine& a, const itemfile::RefusedLine& b) {
                  return a.line < b.line;
              });
    return planned;
}

} // namespace

QByteArray ImportPlan::refusedFile() const
{
    return itemfile::writeRefused(header, refused, separator);
}

QString refusedFilePath(const QString& importedPath)
{
    const QFileInfo info(importedPath);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + u".refused.csv"_s);
}

Outcome<ImportPlan> planImport(QSqlDatabase store, const QByteArray& file)
{
    const auto planned = plan(store, file);
    if (!planned)
        return planned.refusal();
    return planned->plan;
}

Outcome<ImportPlan> importItems(QSqlDatabase store, const QByteArray& file, ImportRows rows,
                                const std::function<void(int written)>& afterWrite)
{
    // The catalogue is read and written in one write transaction, so what the file is compared
    // with is what it changes: no other register adds or changes an item in between.
    std::optional<Outcome<Planned>> planned;
    const QSqlError error = WriteTransaction::run(store, [&] {
        planned = plan(store, file);
        if (!planned->ok())
            return planned->refusal().error;
        const Planned& work = planned->value();
        if (!work.plan.problem.isEmpty() || (rows == ImportRows::All && !work.plan.canImport()))
            return QSqlError();
        if (QSqlError written = itemstore::writeImport(store, work.added, work.changed, afterWrite);
            written.isValid())
            return written;
        for (const auto& [storedCode, sold] : work.soldChanged) {
            if (QSqlError marked = itemstore::markSold(store, storedCode, sold); marked.isValid())
                return marked;
        }
        return QSqlError();
    });
    if (planned && !planned->ok())
        return planned->refusal();
    if (error.isValid())
        return Refusal::storeFailed(
            store, u"The file was not imported; the catalogue is as it was."_s, error);
    return planned->value().plan;
}

} // namespace sale
