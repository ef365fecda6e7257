// The records of any comma-separated text: the catalogue import and the store tool read files
// that spreadsheets and other tills wrote, with whatever quotes and line ends they hold.

#include "fuzzinput.h"
#include "values/csv.h"

#include <QList>
#include <QStringList>

using namespace fuzz;
using namespace Qt::StringLiterals;

namespace {

// The physical lines of the text: CR LF, CR alone and LF alone each end one.
int lineCount(QStringView text)
{
    int lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' ||
            (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++lines;
    }
    return lines;
}

QString shown(const QList<csv::Record>& records)
{
    QStringList lines;
    for (const csv::Record& record : records)
        lines << QString::number(record.line) + u": ["_s + record.fields.join(u'|') + u']';
    return lines.join(u"; "_s);
}

QList<csv::Record> readAll(QStringView text, QChar separator)
{
    QList<csv::Record> records;
    csv::Reader reader(text, separator);
    // Each record takes at least one character, so a reader that goes on longer is stuck.
    for (qsizetype left = text.size(); !reader.atEnd(); --left) {
        check(left > 0, "the reader ends", text.toString(), shown(records));
        records << reader.next();
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static constexpr char16_t separators[] = {u',', u';', u'\t'};
    const QChar separator = separators[data[0] % 3];
    // What a file holds once decoded: text that UTF-8 can carry, so that the records written
    // below can come back the same.
    const QString text = QString::fromUtf8(fuzz::text(data + 1, size - 1).toUtf8());

    const QList<csv::Record> records = readAll(text, separator);
    check(records.isEmpty() || records.first().line == 1, "the first record starts on line 1", text,
          shown(records));
    int previous = 0;
    for (const csv::Record& record : records) {
        check(record.line > previous, "each record starts on a later line than the one before",
              text, shown(records));
        check(!record.fields.isEmpty(), "a record has at least one field", text, shown(records));
        previous = record.line;
    }
    check(previous <= lineCount(text), "no record starts beyond the last line", text,
          shown(records), QString::number(lineCount(text)));

    const QChar detected = csv::detectSeparator(text);
    check(detected == u',' || detected == u';', "the separator found is a comma or a semicolon",
          text, detected);

    // Every record read, written back with the register's own writer, reads back as the same
    // fields, line ends and quotes inside them included.
    QList<QStringList> fields;
    for (const csv::Record& record : records)
        fields << record.fields;
    const QByteArray written = csv::write(fields, separator);
    const QString again = QString::fromUtf8(written);
    const QList<csv::Record> back = readAll(again, separator);
    check(back.size() == records.size(), "the records written read back as many records", text,
          shown(back), shown(records));
    for (qsizetype i = 0; i < back.size(); ++i) {
        check(back[i].fields == records[i].fields && back[i].problem.isEmpty(),
              "a record written reads back as the same fields", text, shown({back[i]}),
              shown({records[i]}));
    }
    check(csv::write(fields, separator) == written, "writing is the same every time", text, again);
    return 0;
}
