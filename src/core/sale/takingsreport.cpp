#include "sale/takingsreport.h"

#include "values/tenders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sale {
namespace {

QString localTime(const QDateTime& time)
{
    if (!time.isValid())
        return u"-"_s;
    const QDateTime local = time.toLocalTime();
    return conversions::dateText(local.date()) + u' ' + conversions::timeText(local.time());
}

QString utcTime(const QDateTime& time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

// A moment as local time with its offset from UTC, so a repeated hour reads apart.
QString localIso(const QDateTime& time)
{
    return time.toOffsetFromUtc(time.toLocalTime().offsetFromUtc()).toString(Qt::ISODate);
}

// True when the hours of the figures do not all share one offset from UTC.
bool offsetsDiffer(const Takings& takings)
{
    for (const HourTakings& hour : takings.perHour) {
        if (hour.start.toLocalTime().offsetFromUtc() !=
            takings.perHour.first().start.toLocalTime().offsetFromUtc())
            return true;
    }
    return false;
}

QString title(const Takings& takings)
{
    if (takings.znumber)
        return u"Z report %1"_s.arg(*takings.znumber);
    if (takings.session)
        return u"Takings so far"_s;
    if (takings.from.isValid())
        return u"Takings from %1 to %2"_s.arg(conversions::dateText(takings.from),
                                              conversions::dateText(takings.to));
    return u"Takings so far: no sale since the day was last closed"_s;
}

struct Figure
{
    QString key;
    QString label;
    QString value;
};

QList<Figure> figuresOf(const Takings& takings)
{
    QList<Figure> figures;
    if (takings.session) {
        figures << Figure{u"session"_s, u"Session"_s, QString::number(*takings.session)};
        figures << Figure{u"opened"_s, u"Opened"_s, localTime(takings.opened)};
        if (takings.closed.isValid())
            figures << Figure{u"closed"_s, u"Closed"_s, localTime(takings.closed)};
    }
    figures << Figure{u"paid_sales"_s, u"Paid sales"_s, QString::number(takings.paidSales)}
            << Figure{u"takings"_s, u"Takings"_s, reportAmount(takings.takings)}
            << Figure{u"cash_received"_s, u"Cash received"_s, reportAmount(takings.cashReceived)}
            << Figure{u"change_given"_s, u"Change given"_s, reportAmount(takings.changeGiven)};
    // What only a day with refunds or cash moved without a sale has, so a day of cash sales
    // alone reads as it always did.
    if (takings.refundCount > 0) {
        figures << Figure{u"refunds"_s, u"Refunds"_s, QString::number(takings.refundCount)}
                << Figure{u"refund_value"_s, u"Refunded"_s, reportAmount(takings.refundValue)}
                << Figure{u"net_takings"_s, u"Net takings"_s, reportAmount(takings.netTakings)}
                << Figure{u"cash_refunded"_s, u"Cash refunded"_s,
                          reportAmount(takings.cashRefunded)};
    }
    if (takings.noSales > 0)
        figures << Figure{u"no_sales"_s, u"No sales"_s, QString::number(takings.noSales)};
    if (takings.paidIn != Currency())
        figures << Figure{u"paid_in"_s, u"Paid in"_s, reportAmount(takings.paidIn)};
    if (takings.paidOut != Currency())
        figures << Figure{u"paid_out"_s, u"Paid out"_s, reportAmount(takings.paidOut)};
    if (!takings.from.isValid()) {
        figures << Figure{u"opening_float"_s, u"Opening float"_s,
                          reportAmount(takings.openingFloat)}
                << Figure{u"expected_in_drawer"_s, u"Cash that should be in the drawer"_s,
                          reportAmount(takings.expectedInDrawer)};
    }
    if (takings.cashCounted)
        figures << Figure{u"cash_counted"_s, u"Cash counted"_s, reportAmount(*takings.cashCounted)};
    if (takings.difference)
        figures << Figure{u"difference"_s, u"Difference"_s, reportAmount(*takings.difference)};
    figures << Figure{u"open_sales"_s, u"Sales still open (not counted)"_s,
                      QString::number(takings.openSales.size())};
    if (!takings.voids.isEmpty()) {
        figures << Figure{u"voids"_s, u"Voided sales (not counted)"_s,
                          QString::number(takings.voids.size())}
                << Figure{u"void_value"_s, u"Value of the voided sales"_s,
                          reportAmount(takings.voidValue)};
    }
    if (!takings.parked.isEmpty())
        figures << Figure{u"parked"_s, u"Parked sales (not counted)"_s,
                          QString::number(takings.parked.size())};
    return figures;
}

// A tender as the reports name it: the three the register knows by their names, a shop's own by
// the name it is kept under.
QString tenderName(const QString& tender)
{
    if (tender == Tenders::cashId)
        return u"Cash"_s;
    if (tender == Tenders::cardId)
        return u"Card"_s;
    if (tender == Tenders::voucherId)
        return u"Voucher"_s;
    return tender;
}

// Whether a tender other than cash took or gave back anything: only then are the takings by
// tender more than the cash figures say.
bool otherTenders(const QList<TenderTakings>& tenders)
{
    return std::any_of(tenders.begin(), tenders.end(),
                       [](const TenderTakings& entry) { return entry.tender != Tenders::cashId; });
}

QString kindKey(DrawerMoveKind kind)
{
    return kind == DrawerMoveKind::PaidIn ? u"paid_in"_s : u"paid_out"_s;
}

QString kindLabel(DrawerMoveKind kind)
{
    return kind == DrawerMoveKind::PaidIn ? u"Paid in"_s : u"Paid out"_s;
}

// One line of text from a cashier's reason, so that a report line stays one line.
QString oneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    }
    return line.trimmed();
}

QString csvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

} // namespace

QString reportAmount(Currency amount)
{
    const qint64 units = amount.units();
    const bool negative = units < 0;
    // The magnitude of the most negative count does not fit; amounts never come near it.
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    const quint64 whole = magnitude / quint64(Currency::unitsPerWhole);
    const quint64 fraction = magnitude % quint64(Currency::unitsPerWhole);
    QString text = QString::number(whole) + u'.';
    if (fraction % 100 == 0)
        text += u"%1"_s.arg(fraction / 100, 2, 10, QChar(u'0'));
    else
        text += u"%1"_s.arg(fraction, 4, 10, QChar(u'0'));
    return negative ? u'-' + text : text;
}

QString hourLabel(const QDateTime& start, bool withOffset)
{
    const QDateTime local = start.toLocalTime();
    // The hour reads as on the clock on the wall, also when the clocks change within it.
    QString label =
        local.toString(u"HH:mm"_s) + u'-' + local.time().addSecs(3600).toString(u"HH:mm"_s);
    if (withOffset)
        label += u' ' + local.timeZoneAbbreviation();
    return label;
}

QList<ReportRow> reportRows(const Takings& takings)
{
    using Kind = ReportRow::Kind;
    QList<ReportRow> rows{{Kind::Title, title(takings), {}}};
    for (const Figure& figure : figuresOf(takings))
        rows << ReportRow{Kind::Figure, figure.label, figure.value};
    if (!takings.openSales.isEmpty()) {
        rows << ReportRow{} << ReportRow{Kind::Heading, u"Sales still open"_s, {}};
        for (const OpenSale& open : takings.openSales) {
            QString opened = u"opened "_s + localTime(open.opened);
            if (open.carriedTo)
                opened += u", carried over to session %1"_s.arg(*open.carriedTo);
            rows << ReportRow{Kind::Detail, u"  "_s + open.transid, opened};
        }
    }
    if (!takings.voids.isEmpty()) {
        rows << ReportRow{} << ReportRow{Kind::Heading, u"Voided sales"_s, {}};
        for (const VoidedSale& voided : takings.voids) {
            QString text = u"  %1  voided %2"_s.arg(voided.transid, localTime(voided.voidedAt));
            if (const QString reason = oneLine(voided.reason); !reason.isEmpty())
                text += u", "_s + reason;
            rows << ReportRow{Kind::Detail, text, reportAmount(voided.value)};
        }
    }
    if (!takings.parked.isEmpty()) {
        rows << ReportRow{} << ReportRow{Kind::Heading, u"Parked sales"_s, {}};
        for (const ParkedSale& parked : takings.parked)
            rows << ReportRow{Kind::Detail,
                              u"  %1  parked %2"_s.arg(parked.transid, localTime(parked.parkedAt)),
                              reportAmount(parked.total)};
    }
    if (otherTenders(takings.tenders)) {
        rows << ReportRow{} << ReportRow{Kind::Heading, u"Takings by tender"_s, {}};
        for (const TenderTakings& tender : takings.tenders)
            rows << ReportRow{Kind::Detail, u"  "_s + tenderName(tender.tender),
                              reportAmount(tender.amount)};
    }
    if (otherTenders(takings.refundTenders)) {
        rows << ReportRow{} << ReportRow{Kind::Heading, u"Refunds by tender"_s, {}};
        for (const TenderTakings& tender : takings.refundTenders)
            rows << ReportRow{Kind::Detail, u"  "_s + tenderName(tender.tender),
                              reportAmount(tender.amount)};
    }
    if (!takings.cashMoves.isEmpty()) {
        rows << ReportRow{} << ReportRow{Kind::Heading, u"Paid in and out"_s, {}};
        for (const CashMove& move : takings.cashMoves) {
            QString text = u"  %1 %2"_s.arg(kindLabel(move.kind), localTime(move.at));
            if (const QString reason = oneLine(move.reason); !reason.isEmpty())
                text += u", "_s + reason;
            rows << ReportRow{Kind::Detail, text, reportAmount(move.amount)};
        }
    }
    if (!takings.perHour.isEmpty()) {
        const bool withOffset = offsetsDiffer(takings);
        rows << ReportRow{} << ReportRow{Kind::Heading, u"Takings per hour"_s, {}};
        for (const HourTakings& hour : takings.perHour) {
            rows << ReportRow{Kind::Detail,
                              u"  %1 %2  %3 sales"_s.arg(
                                  conversions::dateText(hour.start.toLocalTime().date()),
                                  hourLabel(hour.start, withOffset), QString::number(hour.sales)),
                              reportAmount(hour.takings)};
        }
    }
    return rows;
}

QStringList reportLines(const Takings& takings)
{
    const QList<ReportRow> rows = reportRows(takings);
    qsizetype width = 0;
    for (const ReportRow& row : rows) {
        if (row.kind == ReportRow::Kind::Figure)
            width = std::max(width, row.text.size());
    }
    QStringList lines;
    for (const ReportRow& row : rows) {
        switch (row.kind) {
        case ReportRow::Kind::Figure:
            lines << row.text.leftJustified(width + 2, u' ') + row.figure;
            break;
        case ReportRow::Kind::Detail:
            lines << row.text + u"  "_s + row.figure;
            break;
        case ReportRow::Kind::Title:
        case ReportRow::Kind::Heading:
        case ReportRow::Kind::Blank:
            lines << row.text;
            break;
        }
    }
    return lines;
}

QByteArray reportCsv(const Takings& takings)
{
    QStringList rows{u"record,key,value,sales"_s};
    for (const Figure& figure : figuresOf(takings)) {
        QString value = figure.value;
        if (figure.key == u"opened"_s)
            value = utcTime(takings.opened);
        else if (figure.key == u"closed"_s)
            value = utcTime(takings.closed);
        rows << u"figure,%1,%2,"_s.arg(figure.key, csvField(value));
    }
    if (takings.znumber)
        rows << u"figure,znumber,%1,"_s.arg(*takings.znumber);
    for (const OpenSale& open : takings.openSales)
        rows << u"open_sale,%1,%2,"_s.arg(csvField(open.transid), utcTime(open.opened));
    for (const VoidedSale& voided : takings.voids)
        rows << u"void,%1,%2,"_s.arg(csvField(voided.transid), reportAmount(voided.value));
    for (const ParkedSale& parked : takings.parked)
        rows << u"parked,%1,%2,"_s.arg(csvField(parked.transid), reportAmount(parked.total));
    // The tenders only where one beside cash took something, as the text shows them.
    if (otherTenders(takings.tenders)) {
        for (const TenderTakings& tender : takings.tenders)
            rows << u"tender,%1,%2,"_s.arg(csvField(tender.tender), reportAmount(tender.amount));
    }
    if (otherTenders(takings.refundTenders)) {
        for (const TenderTakings& tender : takings.refundTenders)
            rows << u"refund_tender,%1,%2,"_s.arg(csvField(tender.tender),
                                                  reportAmount(tender.amount));
    }
    for (const CashMove& move : takings.cashMoves)
        rows << u"%1,%2,%3,"_s.arg(kindKey(move.kind), utcTime(move.at), reportAmount(move.amount));
    for (const HourTakings& hour : takings.perHour)
        rows << u"hour,%1,%2,%3"_s.arg(localIso(hour.start), reportAmount(hour.takings),
                                       QString::number(hour.sales));
    return (rows.join(u'\n') + u'\n').toUtf8();
}

QByteArray reportJson(const Takings& takings)
{
    auto orNull = [](const auto& value, auto convert) {
        return value ? QJsonValue(convert(*value)) : QJsonValue(QJsonValue::Null);
    };
    const auto amount = [](Currency value) { return reportAmount(value); };
    const auto number = [](qint64 value) { return double(value); };
    QJsonObject object;
    object[u"session"_s] = orNull(takings.session, number);
    object[u"znumber"_s] = orNull(takings.znumber, number);
    object[u"opened"_s] = takings.opened.isValid() ? QJsonValue(utcTime(takings.opened))
                                                   : QJsonValue(QJsonValue::Null);
    object[u"closed"_s] = takings.closed.isValid() ? QJsonValue(utcTime(takings.closed))
                                                   : QJsonValue(QJsonValue::Null);
    object[u"from"_s] = takings.from.isValid() ? QJsonValue(takings.from.toString(Qt::ISODate))
                                               : QJsonValue(QJsonValue::Null);
    object[u"to"_s] = takings.to.isValid() ? QJsonValue(takings.to.toString(Qt::ISODate))
                                           : QJsonValue(QJsonValue::Null);
    object[u"paid_sales"_s] = double(takings.paidSales);
    object[u"takings"_s] = amount(takings.takings);
    object[u"cash_received"_s] = amount(takings.cashReceived);
    object[u"change_given"_s] = amount(takings.changeGiven);
    object[u"opening_float"_s] = amount(takings.openingFloat);
    object[u"expected_in_drawer"_s] = amount(takings.expectedInDrawer);
    const auto byTender = [&](const QList<TenderTakings>& tenders) {
        QJsonObject each;
        for (const TenderTakings& tender : tenders)
            each[tender.tender] = amount(tender.amount);
        return each;
    };
    object[u"tenders"_s] = byTender(takings.tenders);
    object[u"refunds"_s] = QJsonObject{{u"count"_s, double(takings.refundCount)},
                                       {u"value"_s, amount(takings.refundValue)},
                                       {u"tenders"_s, byTender(takings.refundTenders)}};
    object[u"net_takings"_s] = amount(takings.netTakings);
    QJsonArray voided;
    for (const VoidedSale& sale : takings.voids) {
        voided.append(QJsonObject{{u"transid"_s, sale.transid},
                                  {u"voided_at"_s, sale.voidedAt.isValid()
                                                       ? QJsonValue(utcTime(sale.voidedAt))
                                                       : QJsonValue(QJsonValue::Null)},
                                  {u"reason"_s, sale.reason},
                                  {u"value"_s, amount(sale.value)}});
    }
    object[u"voids"_s] = QJsonObject{{u"count"_s, double(takings.voids.size())},
                                     {u"value"_s, amount(takings.voidValue)},
                                     {u"sales"_s, voided}};
    object[u"no_sales"_s] = double(takings.noSales);
    object[u"paid_in"_s] = amount(takings.paidIn);
    object[u"paid_out"_s] = amount(takings.paidOut);
    QJsonArray moves;
    for (const CashMove& move : takings.cashMoves) {
        moves.append(QJsonObject{{u"kind"_s, kindKey(move.kind)},
                                 {u"amount"_s, amount(move.amount)},
                                 {u"reason"_s, move.reason},
                                 {u"at"_s, move.at.isValid() ? QJsonValue(utcTime(move.at))
                                                             : QJsonValue(QJsonValue::Null)}});
    }
    object[u"cash_moves"_s] = moves;
    object[u"cash_counted"_s] = orNull(takings.cashCounted, amount);
    object[u"difference"_s] = orNull(takings.difference, amount);
    QJsonArray open;
    for (const OpenSale& sale : takings.openSales) {
        open.append(
            QJsonObject{{u"transid"_s, sale.transid},
                        {u"opened"_s, sale.opened.isValid() ? QJsonValue(utcTime(sale.opened))
                                                            : QJsonValue(QJsonValue::Null)},
                        {u"carried_to"_s, orNull(sale.carriedTo, number)}});
    }
    object[u"open_sales"_s] = open;
    QJsonArray parked;
    for (const ParkedSale& sale : takings.parked) {
        parked.append(QJsonObject{{u"transid"_s, sale.transid},
                                  {u"parked_at"_s, sale.parkedAt.isValid()
                                                       ? QJsonValue(utcTime(sale.parkedAt))
                                                       : QJsonValue(QJsonValue::Null)},
                                  {u"value"_s, amount(sale.total)}});
    }
    object[u"parked"_s] = parked;
    QJsonArray hours;
    for (const HourTakings& hour : takings.perHour) {
        hours.append(QJsonObject{{u"start"_s, utcTime(hour.start)},
                                 {u"sales"_s, double(hour.sales)},
                                 {u"takings"_s, reportAmount(hour.takings)}});
    }
    object[u"per_hour"_s] = hours;
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace sale
