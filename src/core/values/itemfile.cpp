#include "values/itemfile.h"

#include "values/csv.h"
#include "values/plainamount.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace itemfile {

namespace {

constexpr QStringView itemcodeColumn = u"itemcode";
constexpr QStringView itemnameColumn = u"itemname";
constexpr QStringView priceColumn = u"price";
constexpr QStringView soldColumn = u"sold";
constexpr QStringView refusedColumn = u"refused";

// Each column by the export's name and by the name the items window shows it under.
struct Column
{
    QStringView name;
    QStringView shown;
};
constexpr std::array<Column, 4> columnNames = {{
    {itemcodeColumn, u"Code"},
    {itemnameColumn, u"Name"},
    {priceColumn, u"Price"},
    {soldColumn, u"On sale"},
}};
enum ColumnIndex { CodeColumn, NameColumn, PriceColumn, SoldColumn };

constexpr QChar replacementCharacter = QChar(0xFFFD);

// Windows-1252 differs from Latin-1 only in 0x80-0x9F, where it has letters and signs in place
// of control codes; the five bytes it leaves without a character are 0 here.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000, // 0x88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178, // 0x98
};

// The text, and the index of the first byte that is no character, or -1.
QString decodeWindows1252(QByteArrayView bytes, qsizetype* undefinedAt)
{
    *undefinedAt = -1;
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        char16_t c = byte;
        if (byte >= 0x80 && byte <= 0x9F) {
            c = windows1252High[byte - 0x80];
            if (c == 0) {
                c = replacementCharacter.unicode();
                if (*undefinedAt < 0)
                    *undefinedAt = i;
            }
        }
        out[i] = QChar(c);
    }
    return text;
}

std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The length of the UTF-8 character of two bytes or more that starts at i, or 0 where none does
// (an ASCII byte, a stray continuation byte, an overlong form, a surrogate, a lead byte beyond the
// last code point, a character cut short).
qsizetype utf8SequenceAt(QByteArrayView bytes, qsizetype i)
{
    const auto byte = [&bytes](qsizetype at) { return static_cast<unsigned char>(bytes[at]); };
    const unsigned char lead = byte(i);
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (qsizetype k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    }
    return length;
}

// The physical line of the file that holds the byte at index pos.
int lineAtByte(QByteArrayView bytes, qsizetype pos)
{
    int line = 1;
    for (qsizetype i = 0; i < pos; ++i) {
        if (bytes[i] == '\n' ||
            (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
            ++line;
    }
    return line;
}

QString hexByte(unsigned char byte)
{
    return QString::number(byte, 16).toUpper().rightJustified(2, u'0');
}

// The physical line of the file that holds the character at index pos.
int lineAt(QStringView text, qsizetype pos)
{
    int line = 1;
    for (qsizetype i = 0; i < pos; ++i) {
        if (text[i] == u'\n' ||
            (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++line;
    }
    return line;
}

qsizetype firstControlCharacter(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return i;
    }
    return -1;
}

Contents refused(ReadResult result, const QString& problem)
{
    Contents contents;
    contents.result = result;
    contents.problem = problem;
    return contents;
}

// The decoded text of the file, or the result that says why it is not text.
struct Decoded
{
    QString text;
    Encoding encoding = Encoding::Utf8;
    std::optional<Contents> failure;
};

Decoded decode(const QByteArray& bytes)
{
    Decoded decoded;
    QByteArrayView view(bytes);
    if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
        decoded.failure = refused(ReadResult::NotText,
                                  u"The file is UTF-16 text. Save it as CSV in UTF-8 and import "
                                  "that file."_s);
        return decoded;
    }
    if (view.startsWith("\xEF\xBB\xBF")) {
        // The mark says UTF-8; reading the file as anything else would garble its UTF-8 part.
        decoded.encoding = Encoding::Utf8WithBom;
        if (std::optional<QString> text = decodeUtf8(view.sliced(3))) {
            decoded.text = *text;
        } else {
            decoded.failure = refused(ReadResult::NotText,
                                      u"The file starts with the mark of UTF-8 text but is not "
                                      "valid UTF-8."_s);
        }
        return decoded;
    }
    if (std::optional<QString> text = decodeUtf8(view)) {
        decoded.text = *text;
        return decoded;
    }
    // Not UTF-8 as a whole. A file that still holds UTF-8 characters is UTF-8 with a few bytes
    // that are not (a line pasted from a Windows-1252 file): read as Windows-1252 every one of
    // its accented letters would turn into two signs, so it is refused at its first bad byte.
    qsizetype firstBad = -1;
    qsizetype firstUtf8 = -1;
    for (qsizetype i = 0; i < view.size();) {
        if (static_cast<unsigned char>(view[i]) < 0x80) {
            ++i;
            continue;
        }
        if (const qsizetype length = utf8SequenceAt(view, i); length > 0) {
            if (firstUtf8 < 0)
                firstUtf8 = i;
            i += length;
            continue;
        }
        if (firstBad < 0)
            firstBad = i;
        ++i;
    }
    if (firstUtf8 >= 0) {
        decoded.failure = refused(
            ReadResult::NotText,
            u"The file is neither UTF-8 nor Windows-1252 text: it holds UTF-8 text (line %1), but "
            "line %2 holds the byte 0x%3, which is not UTF-8. Save the file as UTF-8 again, or "
            "correct that line."_s.arg(QString::number(lineAtByte(view, firstUtf8)),
                                       QString::number(lineAtByte(view, firstBad)),
                                       hexByte(static_cast<unsigned char>(view[firstBad]))));
        return decoded;
    }
    decoded.encoding = Encoding::Windows1252;
    qsizetype undefinedAt = -1;
    decoded.text = decodeWindows1252(view, &undefinedAt);
    if (undefinedAt >= 0) {
        decoded.failure = refused(
            ReadResult::NotText,
            u"The file is neither UTF-8 nor Windows-1252 text: line %1 holds the byte 0x%2."_s.arg(
                QString::number(lineAtByte(view, undefinedAt)),
                hexByte(static_cast<unsigned char>(bytes[undefinedAt]))));
    }
    return decoded;
}

QString listed(const QStringList& names)
{
    if (names.size() == 1)
        return names.first();
    return names.sliced(0, names.size() - 1).join(u", "_s) + u" and "_s + names.last();
}

// In a file whose separator says that the other mark separates thousands, a price such as 1.500
// or 12,345 (one to three digits, not starting with 0, the mark, three digits) could be either.
bool couldBeThousands(QStringView price)
{
    const qsizetype point = price.indexOf(u'.');
    if (point < 1 || point > 3 || price[0] == u'0' || price.size() - point - 1 != 3)
        return false;
    for (qsizetype i = 0; i < price.size(); ++i) {
        if (i != point && !(price[i] >= u'0' && price[i] <= u'9'))
            return false;
    }
    return true;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The price without the grouping marks of a price written as 1.234,50 or 1.234.567 (grouping
// in threes, the first group of one to three digits, then at most the decimal mark and one or
// two digits), with a decimal point; empty when the price is not written so.
QString withoutGrouping(QStringView price, QChar grouping, QChar decimal)
{
    const qsizetype decimalAt = price.indexOf(decimal);
    const QStringView whole = decimalAt < 0 ? price : price.first(decimalAt);
    const QStringView decimals = decimalAt < 0 ? QStringView() : price.sliced(decimalAt + 1);
    if (decimalAt >= 0 && (decimals.isEmpty() || decimals.size() > 2 ||
                           !std::all_of(decimals.begin(), decimals.end(), isDigit)))
        return {};
    const QList<QStringView> groups = whole.split(grouping);
    if (groups.size() < 2 || groups[0].isEmpty() || groups[0].size() > 3 || groups[0][0] == u'0')
        return {};
    QString digits;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if ((g > 0 && groups[g].size() != 3) ||
            !std::all_of(groups[g].begin(), groups[g].end(), isDigit))
            return {};
        digits += groups[g];
    }
    // A single grouping mark and no decimals (1.500) may be a decimal mark: see couldBeThousands.
    if (groups.size() == 2 && decimalAt < 0)
        return {};
    return decimalAt < 0 ? digits : digits + u'.' + decimals.toString();
}

// The price without a currency sign before or after it, and the blanks beside the sign.
QString withoutCurrencySign(const QString& typed)
{
    static constexpr std::array<QChar, 3> signs = {QChar(0x20AC), QChar(u'$'), QChar(0x00A3)};
    QString text = typed;
    const auto blank = [](QChar c) {
        return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
    };
    for (const QChar sign : signs) {
        if (text.startsWith(sign))
            text.remove(0, 1);
        else if (text.endsWith(sign))
            text.chop(1);
        else
            continue;
        while (!text.isEmpty() && blank(text.front()))
            text.remove(0, 1);
        while (!text.isEmpty() && blank(text.back()))
            text.chop(1);
        break;
    }
    return text;
}

// The price as it is kept, with a decimal point, or why it is not an amount.
struct Price
{
    QString text;
    QString problem;
};

Price priceOf(const QString& typed, QChar separator)
{
    if (typed.isEmpty())
        return {{}, u"no price"_s};
    const QChar decimal = decimalMarkOf(separator);
    const QChar grouping = decimal == u',' ? u'.' : u',';
    const QString bare = withoutCurrencySign(typed);
    if (const QString ungrouped = withoutGrouping(bare, grouping, decimal);
        !ungrouped.isEmpty() && isPlainAmount(ungrouped))
        return {ungrouped, {}};
    QString text = bare;
    text.replace(u',', u'.');
    // A price that may hold a thousands separator gets its own reason, before the rule of two
    // decimals would refuse it as no amount.
    const bool otherMark = bare.contains(grouping);
    if (otherMark && couldBeThousands(text)) {
        const QString mark = grouping == u',' ? u"comma"_s : u"point"_s;
        const QString decimalName = decimal == u',' ? u"comma"_s : u"point"_s;
        return {{},
                u"the price \"%1\" could be read two ways: in this file the %2 may separate "
                "thousands; write the price without it, or with a decimal %3"_s.arg(typed, mark,
                                                                                    decimalName)};
    }
    if (!isPlainAmount(text)) {
        // The example is written with the file's own decimal mark, as its other prices are.
        const QString example = decimal == u',' ? u"12,50 or 1.234,50"_s : u"12.50 or 1,234.50"_s;
        return {{},
                u"the price \"%1\" is not an amount: write digits with at most two decimals, "
                "such as %2, with no minus sign"_s.arg(typed, example)};
    }
    return {text, {}};
}

// A code as a spreadsheet shows a large number it made of the code: digits, a decimal mark and
// more digits, E, a sign and the exponent ("4,00638E+12", "4.00638E+12", "1E+15").
bool isSpreadsheetNumber(QStringView code)
{
    static const QRegularExpression number(u"^[0-9]+([.,][0-9]+)?[eE][+-][0-9]+$"_s);
    return number.match(code).hasMatch();
}

// Where each of the columns is in a line, by its name in the header line (-1 for a sold column
// the file does not have); nullopt, with the problem in contents, when the header names one twice
// or lacks one of the three it must have.
std::optional<std::array<qsizetype, 4>> columnsOf(const csv::Record& header, Contents& contents)
{
    std::array<qsizetype, 4> columns = {-1, -1, -1, -1};
    for (qsizetype i = 0; i < header.fields.size(); ++i) {
        // The file of refused lines marks a header field against formulas as any other field.
        const QString name = restored(header.fields[i]).trimmed();
        for (size_t n = 0; n < columnNames.size(); ++n) {
            if (name.compare(columnNames[n].name, Qt::CaseInsensitive) != 0 &&
                name.compare(columnNames[n].shown, Qt::CaseInsensitive) != 0)
                continue;
            if (columns[n] >= 0) {
                contents.result = ReadResult::BadHeader;
                contents.problem =
                    u"The header line (line %1) names the column %2 twice; it must name each "
                    "of the columns itemcode, itemname and price once."_s.arg(
                        QString::number(header.line), columnNames[n].name);
                return std::nullopt;
            }
            columns[n] = i;
        }
    }
    QStringList missing;
    for (size_t n = CodeColumn; n <= PriceColumn; ++n) {
        if (columns[n] < 0)
            missing << columnNames[n].name.toString();
    }
    if (!missing.isEmpty()) {
        contents.result = ReadResult::BadHeader;
        contents.problem =
            u"The header line (line %1) has no column %2. The first line of the file must "
            "name the columns itemcode, itemname and price (or Code, Name and Price, as the "
            "items window shows them), separated by \",\" or \";\"."_s.arg(
                QString::number(header.line), listed(missing));
        return std::nullopt;
    }
    return columns;
}

// The separator the header line uses more often, unless only the other one splits the header into
// the catalogue's columns: a field of the header may hold the other separator more often than the
// line holds its own (a spare column named "x,,,," in a file of semicolons, which the file of
// refused lines writes as it found it).
QChar separatorOf(const QString& text)
{
    const QChar counted = csv::detectSeparator(text);
    const auto namesColumns = [&text](QChar separator) {
        csv::Reader reader(text, separator);
        csv::Record header;
        while (!reader.atEnd() && header.isBlank())
            header = reader.next();
        Contents scratch;
        return header.problem.isEmpty() && columnsOf(header, scratch).has_value();
    };
    const QChar other = counted == u',' ? QChar(u';') : QChar(u',');
    return !namesColumns(counted) && namesColumns(other) ? other : counted;
}

// What the sold column says: on sale, not on sale, not said (empty), or nothing it knows.
enum class Sold { Yes, No, NotSaid, Unknown };

Sold soldOf(const QString& text)
{
    if (text.isEmpty())
        return Sold::NotSaid;
    for (const QStringView yes : {u"yes", u"1", u"true"}) {
        if (text.compare(yes, Qt::CaseInsensitive) == 0)
            return Sold::Yes;
    }
    for (const QStringView no : {u"no", u"0", u"false"}) {
        if (text.compare(no, Qt::CaseInsensitive) == 0)
            return Sold::No;
    }
    return Sold::Unknown;
}

// The lines after the header: each one taken as a row, or refused with its reason.
void readLines(csv::Reader& reader, const std::array<qsizetype, 4>& columns, qsizetype headerSize,
               Contents& contents)
{
    QHash<QString, int> lineOfCode;
    while (!reader.atEnd()) {
        const csv::Record record = reader.next();
        if (record.isBlank())
            continue;
        const auto field = [&record](qsizetype column) {
            return column >= 0 && column < record.fields.size() ? restored(record.fields[column])
                                                                : QString();
        };
        Item item{field(columns[CodeColumn]), field(columns[NameColumn]),
                  field(columns[PriceColumn]), std::nullopt};
        const QString soldText = field(columns[SoldColumn]).trimmed();
        const Sold sold = soldOf(soldText);
        if (sold != Sold::NotSaid && sold != Sold::Unknown)
            item.sold = sold == Sold::Yes;

        // A code is known from its first line on, whether or not that line can be taken, so
        // that every later line with it is refused.
        int firstLine = 0;
        if (!item.itemcode.isEmpty()) {
            const auto known = lineOfCode.constFind(item.itemcode);
            if (known != lineOfCode.cend())
                firstLine = *known;
            else
                lineOfCode.insert(item.itemcode, record.line);
        }

        bool extraText = false;
        for (qsizetype i = headerSize; i < record.fields.size(); ++i)
            extraText = extraText || !record.fields[i].isEmpty();

        QString reason = record.problem;
        Price price;
        if (reason.isEmpty() && extraText) {
            reason = u"the line has %1 fields, the header line %2"_s.arg(
                QString::number(record.fields.size()), QString::number(headerSize));
            if (contents.separator == u',')
                reason += u"; a price with a decimal comma must be in quotes"_s;
        }
        if (reason.isEmpty() && item.itemcode.isEmpty())
            reason = u"no item code"_s;
        if (reason.isEmpty() && isSpreadsheetNumber(item.itemcode)) {
            reason =
                u"the item code \"%1\" is a number as a spreadsheet shows it: the spreadsheet "
                "took the code for a number and lost its last digits; give the code column "
                "the text format and type the codes again, or start from an export in xlsx"_s.arg(
                    item.itemcode);
        }
        if (reason.isEmpty() && item.itemname.isEmpty())
            reason = u"no item name"_s;
        if (reason.isEmpty()) {
            price = priceOf(item.price, contents.separator);
            reason = price.problem;
        }
        if (reason.isEmpty() && sold == Sold::Unknown) {
            reason = u"the column %1 holds \"%2\": write yes or no, or leave it empty"_s.arg(
                contents.header[columns[SoldColumn]].trimmed(), soldText);
        }
        if (reason.isEmpty() && firstLine > 0) {
            reason = u"the item code \"%1\" is on line %2 already"_s.arg(
                item.itemcode, QString::number(firstLine));
        }

        if (reason.isEmpty()) {
            item.price = price.text;
            contents.rows.append({record.line, item, record.fields});
        } else {
            contents.refusedLines.append({record.line, reason, record.fields});
        }
    }
}

// The field starts with a sign that makes a spreadsheet take the cell for a formula, after as
// many apostrophes as skip allows (none, or any number).
bool startsLikeFormula(QStringView field, bool afterApostrophes)
{
    qsizetype i = 0;
    if (afterApostrophes) {
        while (i < field.size() && field[i] == u'\'')
            ++i;
    }
    if (i >= field.size())
        return false;
    const QChar c = field[i];
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

} // namespace

Contents read(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return refused(ReadResult::Empty, u"The file is empty."_s);
    Decoded decoded = decode(bytes);
    if (decoded.failure)
        return *decoded.failure;
    const QString& text = decoded.text;
    if (const qsizetype control = firstControlCharacter(text); control >= 0) {
        return refused(
            ReadResult::NotText,
            u"The file is not text: line %1 holds the control character 0x%2."_s.arg(
                QString::number(lineAt(text, control)),
                QString::number(text[control].unicode(), 16).toUpper().rightJustified(2, u'0')));
    }

    Contents contents;
    contents.encoding = decoded.encoding;
    contents.separator = separatorOf(text);
    csv::Reader reader(text, contents.separator);

    csv::Record header;
    while (!reader.atEnd() && header.isBlank())
        header = reader.next();
    if (header.isBlank()) {
        contents.result = ReadResult::Empty;
        contents.problem = u"The file is empty."_s;
        return contents;
    }
    if (!header.problem.isEmpty()) {
        contents.result = ReadResult::BadHeader;
        contents.problem = u"The header line (line %1) cannot be read: %2."_s.arg(
            QString::number(header.line), header.problem);
        return contents;
    }
    contents.header = header.fields;
    const std::optional<std::array<qsizetype, 4>> columns = columnsOf(header, contents);
    if (!columns)
        return contents;
    contents.result = ReadResult::Read;
    contents.hasSoldColumn = (*columns)[SoldColumn] >= 0;
    readLines(reader, *columns, header.fields.size(), contents);
    return contents;
}

QString encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return u"UTF-8"_s;
    case Encoding::Utf8WithBom:
        return u"UTF-8 with a byte-order mark"_s;
    case Encoding::Windows1252:
        return u"Windows-1252"_s;
    }
    return {};
}

QChar decimalMarkOf(QChar separator)
{
    return separator == u';' ? QChar(u',') : QChar(u'.');
}

QString neutralised(const QString& field)
{
    return startsLikeFormula(field, true) ? u'\'' + field : field;
}

QString restored(const QString& field)
{
    return field.startsWith(u'\'') && startsLikeFormula(field, true) ? field.sliced(1) : field;
}

namespace {

QList<QStringList> neutralisedRecords(const QList<QStringList>& records)
{
    QList<QStringList> marked;
    marked.reserve(records.size());
    for (const QStringList& record : records) {
        QStringList fields;
        fields.reserve(record.size());
        for (const QString& field : record)
            fields << neutralised(field);
        marked << fields;
    }
    return marked;
}

} // namespace

QByteArray write(const QList<Item>& items)
{
    QList<QStringList> records;
    records.reserve(items.size() + 1);
    records.append({itemcodeColumn.toString(), itemnameColumn.toString(), priceColumn.toString(),
                    soldColumn.toString()});
    for (const Item& item : items) {
        const QString sold = !item.sold ? QString() : *item.sold ? u"yes"_s : u"no"_s;
        records.append({item.itemcode, item.itemname, item.price, sold});
    }
    return csv::write(neutralisedRecords(records));
}

QByteArray writeRefused(const QStringList& header, const QList<RefusedLine>& refusedLines,
                        QChar separator)
{
    // The reason comes first, so that a line with more fields than the header keeps them all
    // and the reason still stands under its own name.
    QList<QStringList> records;
    records.reserve(refusedLines.size() + 1);
    records.append(QStringList{refusedColumn.toString()} + header);
    for (const RefusedLine& refusal : refusedLines)
        records.append(QStringList{u"line %1: %2"_s.arg(refusal.line).arg(refusal.reason)} +
                       refusal.fields);
    return csv::write(neutralisedRecords(records), separator);
}

} // namespace itemfile
