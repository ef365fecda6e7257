#pragma once

#include <QString>

#include <optional>

// The number of the sale a till has open, kept in a file of the till's own beside its kel.ini
// from New Transaction until the payment. A server's store does not say which till opened a
// sale; this note does, so that a till that was closed (or stopped) during a sale opens that
// sale again at its next start, and never another till's.
class OpenSaleNote
{
public:
    // The note beside the settings file at settingsPath (beside the file a link there leads to).
    explicit OpenSaleNote(const QString& settingsPath);

    const QString& path() const { return m_path; }

    // The sale noted; none without a note, or with one that names no sale.
    std::optional<QString> read() const;
    // A note that cannot be written loses only the reopening of the sale at the next start, so
    // a failure is not the cashier's concern in the middle of a sale: each gives false then.
    bool write(const QString& transid) const;
    bool clear() const;

private:
    QString m_path;
};
