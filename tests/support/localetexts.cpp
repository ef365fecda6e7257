/*
 * Picks the expected text by the default QLocale; German must be Germany's, so de_AT gets the text
 * naming the locale.
 */
#include "support/localetexts.h"

#include <QLocale>

using namespace Qt::StringLiterals;

QString localeText(const QString& c, const QString& german)
{
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return c;
    if (locale.language() == QLocale::German && locale.territory() == QLocale::Germany)
        return german;
    return u"(no text written out for the %1 locale)"_s.arg(locale.name());
}
