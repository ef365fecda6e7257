#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace printing {

// A line of a report: a text on the left and, for a figure, its value on the right. A line with
// a text and no figure is a heading; one with neither is a blank line.
struct ReportLine
{
    QString text;
    QString figure;
};

// A report of the day's takings for the receipt printer, as the takings window shows it. As on a
// receipt, every figure is the text the window shows, handed in as it stands.
struct Report
{
    // The shop's lines above the title, as on its receipts.
    QStringList header;
    // "Takings so far", "Z report 3".
    QString title;
    // The date and time it was printed, in local time.
    QString printed;
    QList<ReportLine> lines;
    // The name of its PDF file in the PDF folder, without ".pdf".
    QString fileStem;
};

} // namespace printing
