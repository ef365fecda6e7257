#pragma once

#include "sale/sale.h"
#include "values/tenders.h"

#include <QList>
#include <QString>

// The tenders of a payment or a refund as the cashier reads them: "Voucher 10.00, Cash 20.00",
// each by the name the shop gives it. With `given`, the amounts a refund gave back (kept as
// negative) read as what the customer got: "Card 5.00".
QString tendersText(const Tenders::Rules& rules, const QList<sale::TenderAmount>& tenders,
                    bool given = false);
