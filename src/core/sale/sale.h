#pragma once

#include "sale/outcome.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// What the register does to the store, without a window. Each operation takes the texts the
// window's boxes and labels hold, checks them in the order the cashier meets the messages, and
// either does its work and hands back what the window shows next, or hands back the refusal
// (and then has changed nothing). Each operation lives in a file of its own in this folder.
namespace sale {

// --- Opening a sale (opensale.cpp) ---

// Takes the next transaction number and saves the sale's transaction record; gives the number.
Outcome<QString> openSale(QSqlDatabase store);

// --- A sale left open (leftopen.cpp) ---

// The sale a register left open when it was closed, or stopped, in the middle of it, which it
// opens again at its next start: the sale `noted` when the till noted the sale it had open, and
// that sale is in the store without a payment. Without a note, on a store of one till, its last
// sale when that holds no payment; on a server, none, since the store does not say which till
// opened a sale and another till's sale must stay with that till.
Outcome<std::optional<QString>> saleLeftOpen(QSqlDatabase store,
                                             const std::optional<QString>& noted);

// --- Looking an item up (lookup.cpp) ---

struct Item
{
    QString name;
    QString price; // as the catalogue holds it, as text
};

// The catalogue's item of a code. Whatever goes wrong, the cashier reads "Invalid item code".
Outcome<Item> lookUp(QSqlDatabase store, const QString& itemcode);

// --- Posting a line (posting.cpp) ---

struct Posting
{
    QString transid;
    QString itemcode;
    // The code the name and price were looked up by; a posting under any other code (a failed
    // lookup since, or the code box changed without Enter) has no item to post.
    std::optional<QString> lookedUpCode;
    QString itemname; // of the item looked up
    QString qty;
    QString price; // as shown
    QString runningTotal;
    // A quantity above this is posted only once the cashier has said yes to it (a scan into the
    // quantity box looks like a quantity); 0 sets no limit, as for a quantity confirmed.
    qint64 quantityLimit = 0;
    // A line of its own, never merged: a label that carries its item's price or weight is one
    // package, and two of them are two lines.
    bool ownLine = false;
};

// Adds a line to the sale, or merges the posting into the sale's line of the same code and the
// same price (unless it is to be a line of its own); gives the new running total as currency
// text. A quantity above the posting's limit
// is refused with the question to ask ("Post 50025 x Oat biscuits?"), reason QuantityAboveLimit.
Outcome<QString> post(QSqlDatabase store, const Posting& posting);

// --- Payment (payment.cpp) ---

// An amount taken by one tender (cash, card, a shop's own), as the store keeps it: the tender's
// id (Tenders::Tender) and the amount in the amount format, negative for money given back.
struct TenderAmount
{
    QString tender;
    QString amount;

    friend bool operator==(const TenderAmount&, const TenderAmount&) = default;
};

struct Payment
{
    QString transid;
    // The cash the paid box holds; may be empty when the tenders taken cover the whole sale.
    QString paid;
    QString runningTotal;
    // The tenders other than cash taken before the cash, in the order taken (a split payment,
    // sale::takeTender); empty for a sale paid in cash alone, which is paid exactly as it always
    // was.
    QList<TenderAmount> tendered = {};
};

// A payment as the store saved it: what the window shows and the receipt prints, so that neither
// asks the clock or the store again.
struct Paid
{
    // Worked out in the register's currency, in the amount format (0.05).
    QString change;
    // The moment the payment was saved at, by the store's clock, in UTC: the time the sale is
    // filed under, which a copy of its receipt printed later shows.
    QDateTime at;
    // All that was tendered, as tbltrans keeps it: the amount typed for a sale paid in cash
    // alone, the sum of the tenders in the amount format for a split payment.
    QString paid = {};
    // Each tender with its amount, in the order taken, cash last; empty for cash alone.
    QList<TenderAmount> tenders = {};
};

// Checks that the amount paid is a plain amount and no less than the running total, and saves the
// payment in the transaction record; gives the change and the time it saved. With tenders
// taken before, the cash may be empty when they cover the sale, and they are saved with it in
// the same transaction: the whole payment is in the store, or none of it.
Outcome<Paid> pay(QSqlDatabase store, const Payment& payment);

// --- The picked line (pick.cpp) ---

// The receipt row the cashier picked last: its item name, and the line it showed.
struct Pick
{
    QString itemname;
    std::optional<qint64> line;
};

// --- Deleting a line (deletion.cpp) ---

struct Deletion
{
    QString runningTotal; // general number text
    // The deleted line was the one of the picked row: the pick no longer stands for a line.
    bool pickedLineDeleted = false;
};

Outcome<Deletion> deleteLine(QSqlDatabase store, const QString& transid, const Pick& pick,
                             const QString& runningTotal);

// --- Changing a line (linechange.cpp) ---

// A line of the sale as the line editor shows it, each value as text.
struct Line
{
    qint64 place = 0;
    QString itemcode;
    QString itemname;
    QString qty;
    QString total;
    QString price;
};

// Reads the picked line of the sale.
Outcome<Line> readPickedLine(QSqlDatabase store, const QString& transid, const Pick& pick);

struct LineChange
{
    QString transid;
    QString itemname; // the picked name, which the line must still carry
    qint64 place = 0; // where the line was read from
    QString qty;      // new quantity, as typed
    QString price;
    QString oldTotal; // as shown
    QString newTotal; // as shown
    QString runningTotal;
};

// Saves the new quantity (a whole number above 0) and the new total (a plain amount) of the line;
// gives the new running total when it moves.
Outcome<std::optional<QString>> changeLine(QSqlDatabase store, const LineChange& change);

// --- The catalogue (newitem.cpp) ---

Outcome<Done> addItem(QSqlDatabase store, const QString& itemcode, const QString& itemname,
                      const QString& price);

} // namespace sale
