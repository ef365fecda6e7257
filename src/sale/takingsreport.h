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

// Title and figures, a line each, with the open sales and the takings per hour after them.
QStringList reportLines(const Takings& takings);
QByteArray reportCsv(const Takings& takings);
QByteArray reportJson(const Takings& takings);

} // namespace sale
