#pragma once

#include "sale/receiptrows.h"

#include <QAbstractTableModel>
#include <QList>

#include <optional>

namespace sale {

// The receipt as a list shows it: four text columns, a row per receipt row, and for a row that
// shows a line of the sale the line's place in the store (LineRole), so a picked row names its
// line.
//
// The register rebuilds the receipt on every change: it clears it and appends the rows anew. The
// model collects the rebuilt rows and only then compares them with the rows it shows, telling
// its views what differs and nothing else: a posting changes one row or appends one, a delete
// removes one. The rebuilt rows are committed when the events are next handled, or at once when
// they are read through rows(); until then the model keeps showing the rows it last announced,
// so a view never meets a receipt half rebuilt.
class ReceiptModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int columns = 4;
    // The line a row shows (a qint64), on every cell of the row; no value on header and footer
    // rows.
    static constexpr int LineRole = Qt::UserRole;

    explicit ReceiptModel(QObject* parent = nullptr);
    ~ReceiptModel() override;

    // Starts the receipt anew: the rows appended from now on replace the rows shown.
    void clear();
    // Adds rows to the receipt being written; without a clear() before, after the rows shown.
    void append(const QList<ReceiptRow>& rows);
    // Makes the rows written since the last commit the rows shown, telling the views what differs.
    void commit();

    // The receipt as written so far, committed first.
    const QList<ReceiptRow>& rows();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    bool event(QEvent* event) override;

private:
    void postCommit();
    void changeRow(int row, const ReceiptRow& written);

    // What the views were told.
    QList<ReceiptRow> m_shown;
    // The receipt being written, when it differs from what is shown.
    std::optional<QList<ReceiptRow>> m_written;
    bool m_commitPosted = false;
};

} // namespace sale
