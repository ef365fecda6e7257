#pragma once

#include "sale/parking.h"
#include "sale/register.h"

#include <QDialog>
#include <QList>

#include <optional>

class QPushButton;
class QTreeWidget;

// Sale > Recall...: the parked sales, newest first (number, time parked, lines, total). OK, or
// Enter, recalls the one chosen; a refusal (recalled at another till meanwhile, say) is told and
// the list is read again, so the cashier picks from what is still parked.
class RecallDialog : public QDialog
{
    Q_OBJECT

public:
    RecallDialog(sale::Register shop, const QList<sale::ParkedSale>& parked,
                 QWidget* parent = nullptr);
    ~RecallDialog() override;

    // The sale recalled, once OK has recalled one.
    const std::optional<sale::Recalled>& recalled() const { return m_recalled; }

private:
    void fill(const QList<sale::ParkedSale>& parked);
    void recall();

    sale::Register m_register;
    std::optional<sale::Recalled> m_recalled;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_okButton = nullptr;
};
