#pragma once

#include <QSqlError>
#include <QString>

#include <utility>
#include <variant>

namespace sale {

// Why an operation left the sale and the store as they were, with the message for the cashier.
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
    };

    Reason reason;
    QString message;
    // The store's own error, for StoreFailed.
    QSqlError error;

    static Refusal because(Reason reason, const QString& message);
    // What could not be done, and the store's reason for it, as one message.
    static Refusal storeFailed(const QString& what, const QSqlError& error);
    // The same for a read of the store that failed: nothing was to be written, and the reason
    // says that the store could not be read, never that a write was discarded.
    static Refusal readFailed(const QString& what, const QSqlError& error);
};

// The store's own reason for a failure, as the cashier reads it.
QString storeReason(const QSqlError& error);

// Says that another program keeps the store file locked, in the words the cashier reads at
// start-up and in the middle of a sale alike; the caller adds what to do then.
QString lockedByAnotherProgram();

// What an operation hands back: its result, or the refusal that stopped it.
template <typename Value> class [[nodiscard]] Outcome
{
public:
    Outcome(Value value) : m_result(std::in_place_index<0>, std::move(value)) {}
    Outcome(Refusal refusal) : m_result(std::in_place_index<1>, std::move(refusal)) {}

    bool ok() const { return m_result.index() == 0; }
    explicit operator bool() const { return ok(); }
    const Value& value() const { return std::get<0>(m_result); }
    const Value* operator->() const { return &value(); }
    const Refusal& refusal() const { return std::get<1>(m_result); }

private:
    std::variant<Value, Refusal> m_result;
};

// The result of an operation that has nothing to hand back but its success.
struct Done
{
};

} // namespace sale
