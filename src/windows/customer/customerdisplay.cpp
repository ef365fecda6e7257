#include "customer/customerdisplay.h"

#include "printers/poledisplay.h"
#include "values/conversions.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// The first line of a block of the receipt that has any text.
QString firstLine(const QStringList& lines)
{
    for (const QString& line : lines) {
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    }
    return {};
}

// A text at the left and an amount at the right of one pole line; the text gives way to the
// amount where both do not fit.
QString twoSides(const QString& left, const QString& right)
{
    const int room = PoleDisplay::columns - int(right.size()) - 1;
    if (room <= 0)
        return right.right(PoleDisplay::columns);
    const QString text = left.left(room);
    return text + QString(PoleDisplay::columns - int(text.size()) - int(right.size()), u' ') +
           right;
}

} // namespace

CustomerDisplay::CustomerDisplay(QObject* parent) : QObject(parent) {}

void CustomerDisplay::setShop(const QStringList& header, const QStringList& footer)
{
    m_shop = firstLine(header);
    const QString welcome = firstLine(footer);
    m_welcome = welcome.isEmpty() ? u"Welcome"_s : welcome;
    emit changed();
}

void CustomerDisplay::showLines(const QList<sale::ReceiptRow>& lines, const QString& total)
{
    QHash<qint64, sale::ReceiptRow> before;
    for (const sale::ReceiptRow& row : std::as_const(m_lines)) {
        if (row.line)
            before.insert(*row.line, row);
    }
    // The line last in the receipt of those that are new or changed: a merged scan changes its
    // line in place, a new one comes at the end.
    const sale::ReceiptRow* rungUp = nullptr;
    for (const sale::ReceiptRow& row : lines) {
        const auto shown = row.line ? before.constFind(*row.line) : before.cend();
        if (shown == before.cend() || shown->cells != row.cells)
            rungUp = &row;
    }
    const bool sameLines = lines == m_lines;
    if (rungUp) {
        m_itemName = rungUp->cells[1];
        // The receipt's cells may hold the store's own figures (37.5): the customer reads
        // amounts in the amount format.
        m_itemQuantity = rungUp->cells[0] + u" x "_s + conversions::amountFormat(rungUp->cells[2]);
        m_itemTotal = conversions::amountFormat(rungUp->cells[3]);
    } else if (!sameLines || m_state != State::Ringing) {
        // A line deleted: the customer sees the total that is left.
        m_itemName.clear();
        m_itemQuantity.clear();
        m_itemTotal.clear();
    }
    m_lines = lines;
    m_total = total;
    m_tendered.clear();
    m_change.clear();
    m_state = State::Ringing;
    emit changed();
}

void CustomerDisplay::showPaid(const QString& total, const QList<Tendered>& tendered,
                               const QString& change)
{
    m_state = State::Paid;
    m_total = total;
    m_tendered = tendered;
    m_change = change;
    m_itemName.clear();
    m_itemQuantity.clear();
    m_itemTotal.clear();
    m_lines.clear();
    emit changed();
}

void CustomerDisplay::showIdle()
{
    m_state = State::Idle;
    m_lines.clear();
    m_itemName.clear();
    m_itemQuantity.clear();
    m_itemTotal.clear();
    m_total.clear();
    m_tendered.clear();
    m_change.clear();
    emit changed();
}

std::array<QString, 2> CustomerDisplay::poleLines() const
{
    switch (m_state) {
    case State::Idle:
        return {m_shop, m_welcome};
    case State::Ringing:
        if (m_itemName.isEmpty())
            return {u"Total"_s, twoSides({}, m_total)};
        return {m_itemName, twoSides(m_itemQuantity, m_itemTotal)};
    case State::Paid:
        return {twoSides(u"Total"_s, m_total), twoSides(u"Change"_s, m_change)};
    }
    return {};
}
