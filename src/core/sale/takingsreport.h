#pragma once

#include "sale/takings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The day's takings as people and programs read them: lines of text for the screen and the
// paper, CSV for a spreadsheet, JSON with stable keys for scripts. Times are local in the text
// and UTC (ISO) in CSV and JSON; amounts have two decimals, four where a sum holds a fraction of
// a cent.
namespace sale {

// An amount as the reports write it: 12.50, -3.00, 0.0050.
QString reportAmount(Currency amount);
// The label of an hour of the takings, in local time: "09:00-10:00", with the offset from UTC
// where the clocks changed within the figures, so a repeated hour reads twice apart.
QString hourLabel(const QDateTime& start, bool withOffset);

// A line of the report as the window and the paper show it: the title, a figure with its label,
// a line of the open sales or the takings per hour with its figure at the end, a heading, or a
// blank line.
struct ReportRow
{
    enum class Kind { Title, Figure, Detail, Heading, Blank };
    Kind kind = Kind::Blank;
    QString text;
    QString figure;
};

// Title and figures, a row each, with the open sales and the takings per hour after them.
QList<ReportRow> reportRows(const Takings& takings);
// The same as lines of text: the figures in a column of their own, a detail's figure after its
// text.
QStringList reportLines(const Takings& takings);
QByteArray reportCsv(const Takings& takings);
QByteArray reportJson(const Takings& takings);

} // namespace sale
