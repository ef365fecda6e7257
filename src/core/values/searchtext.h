#pragma once

#include <QString>
#include <QStringView>

// How the catalogue is searched: a typed text finds every item whose code or name holds it
// anywhere, whatever the letter case and the accents ("creme" finds "Crème brûlée", "CAFÉ" finds
// "café"). Both sides are folded the same way once, so a search is a plain substring test.
namespace searchtext {

// The text without accents and in one letter case: decomposed, its combining marks dropped,
// case-folded; ligatures and compatibility forms come apart as well ("ﬁ" gives "fi").
QString fold(QStringView text);

} // namespace searchtext
