#pragma once

#include <QStringView>

// True when the text is a plain non-negative amount, as a price is written and kept: one or more
// digits 0-9, optionally a decimal point and one or two digits after it, and no more than the
// register's currency holds (922337203685477.58). The register shows a price and sells at it to
// the cent, so a third decimal would sell at another price than the one written. Nothing else is
// allowed: no sign, no exponent, no blanks, no thousands separator, no decimal comma, no point
// without a digit on each side ("12.50" and "0.5" are amounts; ".5", "5.", "-1", "1e3", " 1",
// "1,50", "1 000" and "0.125" are not).
bool isPlainAmount(QStringView text);
