#pragma once

#include <QStringView>

// True when the text is a plain non-negative amount, as a price is written and kept: one or more
// digits 0-9, optionally a decimal point and one to four digits after it (the register's currency
// holds four decimals), and no more than the currency holds (922337203685477.5807). Nothing else
// is allowed: no sign, no exponent, no blanks, no thousands separator, no decimal comma, no point
// without a digit on each side ("12.50" and "0.5" are amounts; ".5", "5.", "-1", "1e3", " 1",
// "1,50" and "1 000" are not).
bool isPlainAmount(QStringView text);
