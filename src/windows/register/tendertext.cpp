#include "register/tendertext.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString tendersText(const Tenders::Rules& rules, const QList<sale::TenderAmount>& tenders,
                    bool given)
{
    QStringList named;
    for (const sale::TenderAmount& tender : tenders) {
        const bool back = given && tender.amount.startsWith(u'-');
        named << rules.nameOf(tender.tender) + u' ' + (back ? tender.amount.mid(1) : tender.amount);
    }
    return named.join(u", "_s);
}
