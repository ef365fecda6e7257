#pragma once

#include "sale/outcome.h"

#include <QString>
#include <QStringView>

#include <optional>

// What the line editor needs of the window that holds the open sale. The register implements
// it; the editor knows nothing else of the register.
class SaleHost
{
public:
    virtual ~SaleHost() = default;

    // The current transaction number.
    virtual QString currentTransaction() const = 0;
    // The item name of the receipt row last picked, and where its line lay in the store.
    virtual QString pickedItemName() const = 0;
    virtual std::optional<qint64> pickedLine() const = 0;

    // The running total as shown, and a new one to show.
    virtual QString runningTotal() const = 0;
    virtual void setRunningTotal(const QString& total) = 0;

    // Rebuilds the receipt list from the store: header block, then the lines of the sale.
    virtual void clear() = 0;
    virtual void additem() = 0;

    // After a write that the store refused. When it was an I/O error, the window and the store
    // may have come apart: the open sale is read again from the store, and the receipt and the
    // running total show what the store holds. True when that changed what the window showed;
    // the cashier is then told so (resyncedNote) with the failure.
    virtual bool resync(const sale::Refusal& refusal) = 0;
};

inline constexpr QStringView resyncedNote =
    u"The receipt now shows the sale as the store holds it.";
