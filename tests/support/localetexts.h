#pragma once

#include <QString>

// The register writes dates in the user's short date form. The tests run under the C locale and
// once more under German, and compare what the register shows with texts written out by hand:
// this gives the one written for the locale the test runs under. Under any other locale it
// names that locale instead, so that a comparison with it fails and says why.
QString localeText(const QString& c, const QString& german);
