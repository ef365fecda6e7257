#include "values/plainamount.h"

#include <QtNumeric>

namespace {

constexpr int maxDecimals = 2;
// The currency holds ten-thousandths; the value is counted in them to know that it fits.
constexpr int currencyDecimals = 4;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool isPlainAmount(QStringView text)
{
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.first(point);
    const QStringView fraction = point < 0 ? QStringView() : text.sliced(point + 1);
    if (whole.isEmpty() || (point >= 0 && (fraction.isEmpty() || fraction.size() > maxDecimals)))
        return false;

    // The value as ten-thousandths, to know that the register's currency can hold it; any
    // character that is not a digit (a second point included) refuses the text.
    qint64 units = 0;
    for (const QChar c : whole) {
        if (!isDigit(c) || qMulOverflow(units, qint64(10), &units) ||
            qAddOverflow(units, qint64(c.unicode() - u'0'), &units))
            return false;
    }
    for (int i = 0; i < currencyDecimals; ++i) {
        const QChar c = i < fraction.size() ? fraction[i] : QChar(u'0');
        if (!isDigit(c) || qMulOverflow(units, qint64(10), &units) ||
            qAddOverflow(units, qint64(c.unicode() - u'0'), &units))
            return false;
    }
    return true;
}
