#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Records of comma-separated text, read and written as RFC 4180 describes them, with the
// leniency that files from spreadsheets and other tills need. Knows nothing of what the fields
// mean.
namespace csv {

// Ends every written record: the line end RFC 4180 asks for, which every spreadsheet reads.
inline constexpr QStringView lineEnd = u"\r\n";

// One record as read, with the physical line of the file it starts on (1 for the first line; a
// line break inside a quoted field counts as a line, so the records after it keep their lines).
struct Record
{
    int line = 0;
    QStringList fields;
    // Empty for a sound record; otherwise why it cannot be trusted, for the user.
    QString problem;

    // True for a record with no text in any field, such as an empty line or ";;".
    bool isBlank() const;
};

// Reads records one by one from text that is already decoded. A line ends at CR LF, LF or CR
// outside quotes. A field in double quotes may hold the separator, line breaks and quotes
// (doubled), and is taken exactly as it stands between its quotes; spaces around the quotes are
// ignored. An unquoted field loses its leading and trailing spaces (U+0020 only) and takes any
// quote inside it literally.
class Reader
{
public:
    Reader(QStringView text, QChar separator);

    bool atEnd() const { return m_pos >= m_text.size(); }
    // The next record; call only while not at the end.
    Record next();

private:
    void takeLineEnd();

    QStringView m_text;
    QChar m_separator;
    qsizetype m_pos = 0;
    int m_line = 1;
};

// The separator of a file with a header line: whichever of ',' and ';' occurs more often outside
// quotes in the first line that is not blank; ',' when neither does or both do as often.
QChar detectSeparator(QStringView text);

// The field as written: in double quotes, with quotes doubled, when it holds the separator, a
// quote, a CR or LF, or starts or ends with a space (which the reader would otherwise drop);
// as it is otherwise.
QString quoted(const QString& field, QChar separator);

// The records as UTF-8 without a byte-order mark, each field quoted as needed and each record
// ended by CR LF, the last one included. Reading the bytes back with the same separator gives
// the same fields (a record of no fields comes back as one empty field).
QByteArray write(const QList<QStringList>& records, QChar separator = u',');

} // namespace csv
