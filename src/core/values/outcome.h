#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <utility>
#include <variant>

// What the core's operations hand back, from a step of a sale to a backup of the store: their
// result, or the refusal that stopped them, with the message for the cashier or the shop.
namespace kel {

// Why an operation did not do what it was asked, and left what it works on as it was (where it
// did more, its own description says so).
struct Refusal
{
    // Which check stopped the operation; a window may act on some of them (move the focus,
    // empty its boxes), and shows the message for all.
    enum class Reason {
        NoItemChosen,
        NoQuantity,
        BadQuantity,
        QuantityAboveLimit,
        NoAmountPaid,
        InsufficientFunds,
        TooLarge,
        NoLinePicked,
        LineGone,
        InvalidItemCode,
        EmptyField,
        BadPrice,
        DuplicateCode,
        BadAmount,
        NoSessionOpen,
        SessionChanged,
        NoLongerSold,
        NoSuchItem,
        ItemWasSold,
        BadFile,
        StoreFailed,
        // Money beyond cash: a tender kel.ini does not set, a tender other than cash above what
        // is still due, a sale that cannot be refunded or voided (none of that number, a refund
        // itself, still open, voided, paid), a quantity above what may still be refunded, a
        // refund or void that names nothing to take back, or a cash move without its reason.
        UnknownTender,
        AboveAmountDue,
        NoSuchSale,
        NotRefundable,
        AboveRefundable,
        NothingToRefund,
        NotVoidable,
        NoReasonGiven,
        // A file step, a check or a copy of the store could not be done; the message says why.
        NotDone,
        // A scanned barcode whose check digit is wrong, and a weight barcode of an item not
        // priced per kilogram.
        Misread,
        NotSoldByWeight,
    };

    Reason reason = Reason::NotDone;
    QString message;
    // The store's own error, for StoreFailed.
    QSqlError error;
    // What stands behind the message, one text each, where there is more than one thing to
    // tell: the faults that failed a copy's check, what a migration found different.
    QStringList details;

    static Refusal because(Reason reason, const QString& message)
    {
        return {reason, message, {}, {}};
    }
    // An operation that could not be done, for the reason the message gives.
    static Refusal notDone(const QString& message, const QStringList& details = {})
    {
        return {Reason::NotDone, message, {}, details};
    }
    // What could not be done, and the store's reason for it, as one message; the error is one of
    // the connection to store, whose engine tells what it means, and the sale layer words it
    // (sale/outcome.h).
    static Refusal storeFailed(const QSqlDatabase& store, const QString& what,
                               const QSqlError& error);
    // The same for a read of the store that failed: nothing was to be written, and the reason
    // says that the store could not be read, never that a write was discarded.
    static Refusal readFailed(const QSqlDatabase& store, const QString& what,
                              const QSqlError& error);
};

// What an operation hands back: its result, or the refusal that stopped it.
template <typename Value> class [[nodiscard]] Outcome
{
public:
    using ValueType = Value;

    Outcome(Value value) : m_result(std::in_place_index<0>, std::move(value)) {}
    Outcome(Refusal refusal) : m_result(std::in_place_index<1>, std::move(refusal)) {}

    bool ok() const { return m_result.index() == 0; }
    explicit operator bool() const { return ok(); }
    const Value& value() const { return std::get<0>(m_result); }
    Value& value() { return std::get<0>(m_result); }
    const Value& operator*() const { return value(); }
    Value& operator*() { return value(); }
    const Value* operator->() const { return &value(); }
    Value* operator->() { return &value(); }
    const Refusal& refusal() const { return std::get<1>(m_result); }
    // The refusal's message; empty for a result.
    QString message() const { return ok() ? QString() : refusal().message; }

private:
    std::variant<Value, Refusal> m_result;
};

// The result of an operation that has nothing to hand back but its success.
struct Done
{
};

} // namespace kel
