#include "core/itemfile.h"

#include "core/csv.h"
#include "core/plainamount.h"

#include <QHash>
#include <QStringDecoder>

#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace itemfile {

namespace {

constexpr QStringView itemcodeColumn = u"itemcode";
constexpr QStringView itemnameColumn = u"itemname";
constexpr QStringView priceColumn = u"price";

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

Contents refused(Outcome outcome, const QString& problem)
{
    Contents contents;
    contents.outcome = outcome;
    contents.problem = problem;
    return contents;
}

// The decoded text of the file, or the outcome that says why it is not text.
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
        decoded.failure = refused(Outcome::NotText,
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
            decoded.failure =
                refused(Outcome::NotText, u"The file starts with the mark of UTF-8 text but is not "
                                          "valid UTF-8."_s);
        }
        return decoded;
    }
    if (std::optional<QString> text = decodeUtf8(view)) {
        decoded.text = *text;
        return decoded;
    }
    decoded.encoding = Encoding::Windows1252;
    qsizetype undefinedAt = -1;
    decoded.text = decodeWindows1252(view, &undefinedAt);
    if (undefinedAt >= 0) {
        decoded.failure = refused(
            Outcome::NotText,
            u"The file is neither UTF-8 nor Windows-1252 text: line %1 holds the byte 0x%2."_s.arg(
                QString::number(lineAt(decoded.text, undefinedAt)),
                QString::number(static_cast<unsigned char>(bytes[undefinedAt]), 16).toUpper()));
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
    QString text = typed;
    text.replace(u',', u'.');
    // A price that may hold a thousands separator gets its own reason, before the rule of two
    // decimals would refuse it as no amount.
    const bool otherMark = typed.contains(separator == u',' ? u',' : u'.');
    if (otherMark && couldBeThousands(text)) {
        const QString mark = separator == u',' ? u"comma"_s : u"point"_s;
        const QString decimal = separator == u',' ? u"point"_s : u"comma"_s;
        return {{},
                u"the price \"%1\" could be read two ways: in this file the %2 may separate "
                "thousands; write the price without it, or with a decimal %3"_s.arg(typed, mark,
                                                                                    decimal)};
    }
    if (!isPlainAmount(text)) {
        return {{},
                u"the price \"%1\" is not an amount: write digits with at most two decimals, "
                "such as 12.50, with no sign and no thousands separator"_s.arg(typed)};
    }
    return {text, {}};
}

// Where each of the three columns is in a line, by its name in the header line; nullopt, with
// the problem in contents, when the header names one twice or lacks one.
std::optional<std::array<qsizetype, 3>> columnsOf(const csv::Record& header, Contents& contents)
{
    const std::array<QStringView, 3> names = {itemcodeColumn, itemnameColumn, priceColumn};
    std::array<qsizetype, 3> columns = {-1, -1, -1};
    for (qsizetype i = 0; i < header.fields.size(); ++i) {
        const QString name = header.fields[i].trimmed();
        for (size_t n = 0; n < names.size(); ++n) {
            if (name.compare(names[n], Qt::CaseInsensitive) != 0)
                continue;
            if (columns[n] >= 0) {
                contents.outcome = Outcome::BadHeader;
                contents.problem =
                    u"The header line (line %1) names the column %2 twice; it must name each "
                    "of the columns itemcode, itemname and price once."_s.arg(
                        QString::number(header.line), names[n]);
                return std::nullopt;
            }
            columns[n] = i;
        }
    }
    QStringList missing;
    for (size_t n = 0; n < names.size(); ++n) {
        if (columns[n] < 0)
            missing << names[n].toString();
    }
    if (!missing.isEmpty()) {
        contents.outcome = Outcome::BadHeader;
        contents.problem =
            u"The header line (line %1) has no column %2. The first line of the file must "
            "name the columns itemcode, itemname and price, separated by \",\" or \";\"."_s.arg(
                QString::number(header.line), listed(missing));
        return std::nullopt;
    }
    return columns;
}

// The lines after the header: each one taken as a row, or refused with its reason.
void readLines(csv::Reader& reader, const std::array<qsizetype, 3>& columns, qsizetype headerSize,
               Contents& contents)
{
    QHash<QString, int> lineOfCode;
    while (!reader.atEnd()) {
        const csv::Record record = reader.next();
        if (record.isBlank())
            continue;
        const auto field = [&record](qsizetype column) {
            return column < record.fields.size() ? record.fields[column] : QString();
        };
        const Item item{field(columns[0]), field(columns[1]), field(columns[2])};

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
        if (reason.isEmpty() && item.itemname.isEmpty())
            reason = u"no item name"_s;
        if (reason.isEmpty()) {
            price = priceOf(item.price, contents.separator);
            reason = price.problem;
        }
        if (reason.isEmpty() && firstLine > 0) {
            reason = u"the item code \"%1\" is on line %2 already"_s.arg(
                item.itemcode, QString::number(firstLine));
        }

        if (reason.isEmpty())
            contents.rows.append({record.line, {item.itemcode, item.itemname, price.text}});
        else
            contents.refusals.append({record.line, reason});
    }
}

} // namespace

Contents read(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return refused(Outcome::Empty, u"The file is empty."_s);
    Decoded decoded = decode(bytes);
    if (decoded.failure)
        return *decoded.failure;
    const QString& text = decoded.text;
    if (const qsizetype control = firstControlCharacter(text); control >= 0) {
        return refused(
            Outcome::NotText,
            u"The file is not text: line %1 holds the control character 0x%2."_s.arg(
                QString::number(lineAt(text, control)),
                QString::number(text[control].unicode(), 16).toUpper().rightJustified(2, u'0')));
    }

    Contents contents;
    contents.encoding = decoded.encoding;
    contents.separator = csv::detectSeparator(text);
    csv::Reader reader(text, contents.separator);

    csv::Record header;
    while (!reader.atEnd() && header.isBlank())
        header = reader.next();
    if (header.isBlank()) {
        contents.outcome = Outcome::Empty;
        contents.problem = u"The file is empty."_s;
        return contents;
    }
    if (!header.problem.isEmpty()) {
        contents.outcome = Outcome::BadHeader;
        contents.problem = u"The header line (line %1) cannot be read: %2."_s.arg(
            QString::number(header.line), header.problem);
        return contents;
    }
    const std::optional<std::array<qsizetype, 3>> columns = columnsOf(header, contents);
    if (!columns)
        return contents;
    contents.outcome = Outcome::Read;
    readLines(reader, *columns, header.fields.size(), contents);
    return contents;
}

QByteArray write(const QList<Item>& items)
{
    QList<QStringList> records;
    records.reserve(items.size() + 1);
    records.append({itemcodeColumn.toString(), itemnameColumn.toString(), priceColumn.toString()});
    for (const Item& item : items)
        records.append({item.itemcode, item.itemname, item.price});
    return csv::write(records);
}

} // namespace itemfile
