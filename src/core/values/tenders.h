#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The ways a shop takes money, beside cash, and its rules for refunds, from kel.ini:
//
//     [tenders]
//     card=no                  yes: F5 "Card" pays the rest of the sale (or the amount typed)
//                              by card; the drawer stays shut for it
//     voucher=no               yes: F6 "Voucher"; the drawer opens, as vouchers go into it
//     other=                   the shop's own tenders, on F7 and on: each a name, followed by
//                              ":drawer" when the drawer opens for it, separated by commas:
//                              other=Cheque:drawer, Meal ticket
//     [refunds]
//     to=original              original: a refund goes back by the tenders the sale was paid
//                              with (card back to the card, the rest in cash); cash: all in cash
//     without_receipt=no       yes: a refund may take back items by code at their current price,
//                              without the sale they were bought in
//
// A shop that sets none of these takes cash only, as the register always has. Cash gives change;
// no other tender does.
namespace Tenders {

// The name a tender is kept under in the store: cash, card and voucher by these, a shop's own
// tender by its name.
inline constexpr QStringView cashId = u"cash";
inline constexpr QStringView cardId = u"card";
inline constexpr QStringView voucherId = u"voucher";

struct Tender
{
    QString id;
    // As the cashier, the receipt and the reports read it: "Cash", "Card", "Cheque".
    QString name;
    bool opensDrawer = false;

    bool isCash() const { return id == cashId; }
    friend bool operator==(const Tender&, const Tender&) = default;
};

// Cash alone, as kel.ini without a [tenders] section gives.
Tender cash();

struct Rules
{
    // Cash first, then card, voucher and the shop's own tenders, in the order of their keys.
    QList<Tender> tenders{cash()};
    bool refundsInCash = false;
    bool refundWithoutReceipt = false;
    // One message each for a value that could not be used (that tender is then left out).
    QStringList problems;

    // The tender of that id, or nullptr when the shop does not take it.
    const Tender* find(QStringView id) const;
    // The name a stored tender id is shown by: the tender's name when the shop still takes it,
    // else the id as it stands (a tender since taken out of kel.ini keeps its records).
    QString nameOf(QStringView id) const;
    // The tenders other than cash, for their keys F5, F6, ...
    QList<Tender> others() const;
};

// Reads the rules from the settings file; a file that is not there gives cash alone.
Rules read(const QString& settingsPath);

} // namespace Tenders
