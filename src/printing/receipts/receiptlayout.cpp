#include "receipts/receiptlayout.h"

#include "receipts/textcells.h"

#include "values/conversions.h"

#include <algorithm>
#include <utility>

namespace printing {
namespace {

// The captions the register's receipt list shows above the sale lines and beside the figures.
const QString quantityCaption = QStringLiteral("QTY");
const QString itemCaption = QStringLiteral("ITEM");
const QString priceCaption = QStringLiteral("PRICE");
const QString totalCaption = QStringLiteral("TOTAL");
const QString totalLabel = QStringLiteral("Total");
const QString paidLabel = QStringLiteral("Paid");
const QString changeLabel = QStringLiteral("Change");
const QString copyMark = QStringLiteral("COPY");
const QString refundMark = QStringLiteral("REFUND");
const QString refundOfLabel = QStringLiteral("Refund of sale");
const QString saleLabel = QStringLiteral("Sale");
const QString tillLabel = QStringLiteral("Till");
const QString timeUnknownNote = QStringLiteral("Time of payment not recorded");
const QString printedLabel = QStringLiteral("Printed");

// The columns of the sale-line table, each followed by one blank but the last.
struct Columns
{
    int quantity = 0;
    int name = 0;
    int price = 0;
    int total = 0;

    int nameColumn() const { return quantity + 1; }
    int priceColumn() const { return nameColumn() + name + 1; }
    int totalColumn() const { return priceColumn() + price + 1; }
};

// Wide enough for the register's usual figures (a price up to 99999.99 and a line total up to
// 999999.99 on 80 mm paper, 999.99 and 9999.99 on 58 mm); the name takes what is left. A
// figure that is wider moves its line to the two-part form instead of narrowing every name.
Columns tableColumns(int width)
{
    Columns columns = width >= 40 ? Columns{4, 0, 8, 9} : Columns{3, 0, 6, 7};
    columns.name = width - columns.quantity - columns.price - columns.total - 3;
    return columns;
}

// Narrower than this, a name column would hold hardly a word, nor its caption.
constexpr int narrowestNameColumn = 8;

class LayoutBuilder
{
public:
    explicit LayoutBuilder(int width) : m_width(width) {}

    ReceiptLayout take() { return std::move(m_lines); }

    void add(QList<Span> spans, LineStyle style = {})
    {
        std::sort(spans.begin(), spans.end(),
                  [](const Span& a, const Span& b) { return a.column < b.column; });
        LayoutLine line;
        int at = 0;
        for (const Span& span : std::as_const(spans)) {
            if (span.text.isEmpty())
                continue;
            const int cells = cellCount(span.text);
            int start = span.column;
            if (span.align == Align::Right)
                start += span.width - cells;
            else if (span.align == Align::Centre)
                start += (span.width - cells) / 2;
            start = std::max(start, at);
            line.text += QString(start - at, u' ') + span.text;
            at = start + cells;
            line.spans.append(span);
        }
        line.style = style;
        m_lines.append(line);
    }

    void blank() { add({}); }

    void rule() { add({Span{0, m_width, Align::Left, QString(m_width, u'-')}}); }

    // Each piece of the text, centred.
    void centred(const QString& text, LineStyle style = {})
    {
        for (const QString& piece : wrapToCells(text, m_width))
            add({Span{0, m_width, Align::Centre, piece}}, style);
    }

    // A label or a name at the start and a figure at the end of one line, or each on lines of
    // their own when they do not fit on one.
    void leftAndRight(const QString& left, const QString& right, LineStyle style = {})
    {
        const int leftCells = cellCount(left);
        const int rightCells = cellCount(right);
        const int gap = left.isEmpty() || right.isEmpty() ? 0 : 1;
        if (leftCells + gap + rightCells <= m_width) {
            add({Span{0, leftCells, Align::Left, left},
                 Span{m_width - rightCells, rightCells, Align::Right, right}},
                style);
            return;
        }
        if (!left.isEmpty()) {
            for (const QString& piece : wrapToCells(left, m_width))
                add({Span{0, m_width, Align::Left, piece}}, style);
        }
        if (!right.isEmpty()) {
            for (const QString& piece : wrapFigure(right, m_width))
                add({Span{0, m_width, Align::Right, piece}}, style);
        }
    }

private:
    int m_width;
    ReceiptLayout m_lines;
};

// An amount on paper: the printable text in the amount format, whatever form the register or the
// store kept it in ("12.5", "0.0300000000000011"); a text that is no number stands as it is.
QString amountText(const QString& text)
{
    return conversions::amountFormat(printableText(text).trimmed());
}

// "Sale 42": the label and the printable text after it.
QString labelled(const QString& label, const QString& text)
{
    const QString printable = printableText(text).trimmed();
    return printable.isEmpty() ? label : label + u' ' + printable;
}

void addSaleLines(LayoutBuilder& out, const QList<ReceiptLine>& lines, int width)
{
    const Columns columns = tableColumns(width);
    const bool table = columns.name >= narrowestNameColumn;
    if (table) {
        out.add({Span{0, columns.quantity, Align::Left, quantityCaption},
                 Span{columns.nameColumn(), columns.name, Align::Left, itemCaption},
                 Span{columns.priceColumn(), columns.price, Align::Right, priceCaption},
                 Span{columns.totalColumn(), columns.total, Align::Right, totalCaption}});
    }
    out.rule();

    for (const ReceiptLine& line : lines) {
        const QString quantity = printableText(line.quantity).trimmed();
        const QString name = printableText(line.name).trimmed();
        const QString price = amountText(line.price);
        const QString total = amountText(line.total);

        if (table && cellCount(quantity) <= columns.quantity && cellCount(price) <= columns.price &&
            cellCount(total) <= columns.total) {
            const QStringList pieces = wrapToCells(name, columns.name);
            out.add({Span{0, columns.quantity, Align::Left, quantity},
                     Span{columns.nameColumn(), columns.name, Align::Left, pieces.first()},
                     Span{columns.priceColumn(), columns.price, Align::Right, price},
                     Span{columns.totalColumn(), columns.total, Align::Right, total}});
            for (qsizetype i = 1; i < pieces.size(); ++i)
                out.add({Span{columns.nameColumn(), columns.name, Align::Left, pieces.at(i)}});
            continue;
        }

        // The two-part form: the name in the name column, the figures below it.
        if (!name.isEmpty()) {
            const int nameColumn = table ? columns.nameColumn() : 0;
            for (const QString& piece : wrapToCells(name, width - nameColumn))
                out.add({Span{nameColumn, width - nameColumn, Align::Left, piece}});
        }
        QStringList figures;
        if (!quantity.isEmpty())
            figures.append(quantity);
        if (!price.isEmpty())
            figures.append(price);
        out.leftAndRight(figures.join(QStringLiteral(" x ")), total);
    }
}

} // namespace

ReceiptLayout layoutReceipt(const Receipt& receipt, int columns)
{
    const int width = std::max(columns, 1);
    LayoutBuilder out(width);
    const LineStyle bold{true, false};

    if (receipt.copy)
        out.centred(copyMark, bold);
    for (const QString& line : receipt.header)
        out.centred(printableText(line).trimmed());
    if (!receipt.header.isEmpty())
        out.blank();
    if (receipt.refund)
        out.centred(refundMark, bold);

    QStringList when;
    for (const QString& text : {receipt.date, receipt.time}) {
        const QString printable = printableText(text).trimmed();
        if (!printable.isEmpty())
            when.append(printable);
    }
    if (when.isEmpty() && receipt.paymentTimeUnknown)
        when.append(timeUnknownNote);
    out.leftAndRight(labelled(saleLabel, receipt.saleNumber), when.join(u' '));
    if (receipt.refund && !printableText(receipt.refundOf).trimmed().isEmpty())
        out.leftAndRight(labelled(refundOfLabel, receipt.refundOf), QString());
    if (!printableText(receipt.till).trimmed().isEmpty())
        out.leftAndRight(tillText(receipt.till), QString());

    addSaleLines(out, receipt.lines, width);

    out.rule();
    out.leftAndRight(totalLabel, amountText(receipt.total), LineStyle{true, true});
    // A payment by card or in parts lists each tender where a cash sale has the one Paid line.
    if (receipt.tenders.isEmpty())
        out.leftAndRight(paidLabel, amountText(receipt.paid));
    for (const ReceiptTender& tender : receipt.tenders)
        out.leftAndRight(printableText(tender.name).trimmed(), amountText(tender.amount));
    out.leftAndRight(changeLabel, amountText(receipt.change));

    if (!receipt.footer.isEmpty())
        out.blank();
    for (const QString& line : receipt.footer)
        out.centred(printableText(line).trimmed());
    if (receipt.copy)
        out.centred(copyMark, bold);
    return out.take();
}

QString tillText(const QString& name)
{
    const QString printable = printableText(name).trimmed();
    // A till named "Till 2" is printed as it is named, not as "Till Till 2".
    const bool saysTill = printable.startsWith(tillLabel, Qt::CaseInsensitive) &&
                          (printable.size() == tillLabel.size() ||
                           !printable.at(tillLabel.size()).isLetterOrNumber());
    return saysTill ? printable : labelled(tillLabel, printable);
}

ReceiptLayout layoutReport(const Report& report, int columns)
{
    const int width = std::max(columns, 1);
    LayoutBuilder out(width);
    for (const QString& line : report.header)
        out.centred(printableText(line).trimmed());
    if (!report.header.isEmpty())
        out.blank();
    out.centred(printableText(report.title).trimmed(), LineStyle{true, false});
    if (const QString printed = printableText(report.printed).trimmed(); !printed.isEmpty())
        out.leftAndRight(printedLabel, printed);
    out.rule();
    for (const ReportLine& line : report.lines) {
        const QString text = printableText(line.text).trimmed();
        const QString figure = printableText(line.figure).trimmed();
        if (text.isEmpty() && figure.isEmpty())
            out.blank();
        else
            out.leftAndRight(text, figure);
    }
    out.rule();
    return out.take();
}

} // namespace printing
