#include "values/csv.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace csv {

namespace {

constexpr QChar quote = u'"';
constexpr QChar space = u' ';

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

} // namespace

bool Record::isBlank() const
{
    return std::all_of(fields.cbegin(), fields.cend(),
                       [](const QString& field) { return field.isEmpty(); });
}

Reader::Reader(QStringView text, QChar separator) : m_text(text), m_separator(separator) {}

void Reader::takeLineEnd()
{
    // CR LF is one line end, and so is a CR alone or an LF alone.
    if (m_text[m_pos] == u'\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'\n')
        ++m_pos;
    ++m_pos;
    ++m_line;
}

Record Reader::next()
{
    Record record;
    record.line = m_line;
    const qsizetype size = m_text.size();
    for (;;) {
        while (m_pos < size && m_text[m_pos] == space)
            ++m_pos;

        QString field;
        if (m_pos < size && m_text[m_pos] == quote) {
            ++m_pos;
            bool closed = false;
            while (m_pos < size) {
                const QChar c = m_text[m_pos];
                if (c == quote) {
                    if (m_pos + 1 < size && m_text[m_pos + 1] == quote) {
                        field += quote;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    closed = true;
                    break;
                }
                // A line break inside the quotes is part of the field, and a line of the file.
                if (c == u'\n' || (c == u'\r' && (m_pos + 1 >= size || m_text[m_pos + 1] != u'\n')))
                    ++m_line;
                field += c;
                ++m_pos;
            }
            if (!closed) {
                record.fields << field;
                record.problem = u"a quoted field that starts on this line is never closed"_s;
                return record;
            }
            while (m_pos < size && m_text[m_pos] == space)
                ++m_pos;
            if (m_pos < size && m_text[m_pos] != m_separator && !isLineEnd(m_text[m_pos])) {
                // Most likely a quote inside the field that was not doubled: what the field was
                // meant to hold cannot be told, so the record is not taken. Reading goes on to
                // the end of the field, so the next records are read as they stand.
                record.problem = u"text follows the closing quote of a field"_s;
                while (m_pos < size && m_text[m_pos] != m_separator && !isLineEnd(m_text[m_pos]))
                    ++m_pos;
            }
        } else {
            const qsizetype start = m_pos;
            while (m_pos < size && m_text[m_pos] != m_separator && !isLineEnd(m_text[m_pos]))
                ++m_pos;
            qsizetype end = m_pos;
            while (end > start && m_text[end - 1] == space)
                --end;
            field = m_text.sliced(start, end - start).toString();
        }
        record.fields << field;

        if (m_pos >= size)
            return record;
        if (m_text[m_pos] == m_separator) {
            ++m_pos;
            continue;
        }
        takeLineEnd();
        return record;
    }
}

QChar detectSeparator(QStringView text)
{
    qsizetype pos = 0;
    const qsizetype size = text.size();
    // Lines of blanks before the header are passed over.
    while (pos < size && (text[pos] == space || isLineEnd(text[pos])))
        ++pos;

    qsizetype commas = 0;
    qsizetype semicolons = 0;
    bool inQuotes = false;
    for (; pos < size; ++pos) {
        const QChar c = text[pos];
        if (c == quote)
            inQuotes = !inQuotes; // a doubled quote toggles twice and changes nothing
        else if (inQuotes)
            continue;
        else if (isLineEnd(c))
            break;
        else if (c == u',')
            ++commas;
        else if (c == u';')
            ++semicolons;
    }
    return semicolons > commas ? QChar(u';') : QChar(u',');
}

QString quoted(const QString& field, QChar separator)
{
    const bool needsQuotes = field.contains(separator) || field.contains(quote) ||
                             field.contains(u'\r') || field.contains(u'\n') ||
                             field.startsWith(space) || field.endsWith(space);
    if (!needsQuotes)
        return field;
    QString text = field;
    text.replace(quote, u"\"\""_s);
    return quote + text + quote;
}

QByteArray write(const QList<QStringList>& records, QChar separator)
{
    QString text;
    for (const QStringList& record : records) {
        for (qsizetype i = 0; i < record.size(); ++i) {
            if (i > 0)
                text += separator;
            text += quoted(record[i], separator);
        }
        text += lineEnd;
    }
    return text.toUtf8();
}

} // namespace csv
