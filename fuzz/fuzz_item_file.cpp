// The catalogue as a file, as a shop brings it from a spreadsheet or another till: any bytes at
// all, read as the import reads them, and the items taken written out again as the export does.

#include "fuzzinput.h"
#include "values/itemfile.h"
#include "values/plainamount.h"

#include <QSet>

using namespace fuzz;
using namespace Qt::StringLiterals;

namespace {

QString shown(const itemfile::Item& item)
{
    const QString sold = !item.sold ? u"-"_s : *item.sold ? u"yes"_s : u"no"_s;
    return QStringList{item.itemcode, item.itemname, item.price, sold}.join(u'|');
}

QString shown(const QList<itemfile::Row>& rows)
{
    QStringList lines;
    for (const itemfile::Row& row : rows)
        lines << QString::number(row.line) + u": "_s + shown(row.item);
    return lines.join(u"; "_s);
}

QString shown(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.left(200).toHex(' '));
}

QList<itemfile::Item> itemsOf(const QList<itemfile::Row>& rows)
{
    QList<itemfile::Item> items;
    for (const itemfile::Row& row : rows)
        items << row.item;
    return items;
}

void checkFieldsRestored(const QStringList& fields, const QByteArray& input)
{
    for (const QString& field : fields)
        check(itemfile::restored(itemfile::neutralised(field)) == field,
              "a field marked against formulas reads back as it was", shown(input), field);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const itemfile::Contents contents = itemfile::read(bytes);

    if (contents.result != itemfile::ReadResult::Read) {
        check(!contents.problem.isEmpty(), "a file that cannot be read says why", shown(bytes),
              contents.problem);
        check(contents.rows.isEmpty() && contents.refusedLines.isEmpty(),
              "a file that cannot be read gives no lines", shown(bytes), shown(contents.rows));
        return 0;
    }
    check(contents.separator == u',' || contents.separator == u';',
          "the separator is a comma or a semicolon", shown(bytes), contents.separator);

    // Every line after the header is either taken or refused, once, in the file's order.
    QList<int> lines;
    qsizetype row = 0;
    qsizetype refusal = 0;
    while (row < contents.rows.size() || refusal < contents.refusedLines.size()) {
        const bool takeRow = refusal >= contents.refusedLines.size() ||
                             (row < contents.rows.size() &&
                              contents.rows[row].line < contents.refusedLines[refusal].line);
        lines << (takeRow ? contents.rows[row++].line : contents.refusedLines[refusal++].line);
    }
    for (qsizetype i = 1; i < lines.size(); ++i)
        check(lines[i] > lines[i - 1], "each line is taken or refused once, in file order",
              shown(bytes), QString::number(lines[i]));

    QSet<QString> codes;
    for (const itemfile::Row& taken : contents.rows) {
        const itemfile::Item& item = taken.item;
        check(!item.itemcode.isEmpty() && !item.itemname.isEmpty(),
              "an item taken has a code and a name", shown(bytes), shown(item));
        check(isPlainAmount(item.price), "an item taken has a price with a decimal point",
              shown(bytes), item.price);
        check(!codes.contains(item.itemcode), "no code is taken twice", shown(bytes),
              item.itemcode);
        codes.insert(item.itemcode);
        checkFieldsRestored(taken.fields, bytes);
    }
    for (const itemfile::RefusedLine& refused : contents.refusedLines) {
        check(!refused.reason.isEmpty(), "a refused line says why", shown(bytes),
              QString::number(refused.line));
        checkFieldsRestored(refused.fields, bytes);
    }

    // The items taken, exported, import again as the same items with nothing refused; and the
    // export of that import is the same file.
    const QByteArray exported = itemfile::write(itemsOf(contents.rows));
    const itemfile::Contents again = itemfile::read(exported);
    check(again.result == itemfile::ReadResult::Read && again.refusedLines.isEmpty(),
          "the export of the items taken imports with nothing refused", shown(bytes),
          again.problem +
              (again.refusedLines.isEmpty() ? QString() : again.refusedLines.first().reason));
    check(itemsOf(again.rows) == itemsOf(contents.rows),
          "the export of the items taken imports as the same items", shown(bytes),
          shown(again.rows), shown(contents.rows));
    check(itemfile::write(itemsOf(again.rows)) == exported,
          "the export of an imported export is the same file", shown(bytes), shown(exported));

    // The file of refused lines is itself a file the import reads, its header line intact.
    const QByteArray refusedFile =
        itemfile::writeRefused(contents.header, contents.refusedLines, contents.separator);
    const itemfile::Contents corrected = itemfile::read(refusedFile);
    check(corrected.result == itemfile::ReadResult::Read,
          "the file of refused lines can be imported again", shown(bytes), corrected.problem);
    return 0;
}
