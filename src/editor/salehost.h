#pragma once

#include <QString>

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
};
