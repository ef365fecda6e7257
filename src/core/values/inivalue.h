#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// A value of kel.ini as its readers take it. QSettings reads a value with an unquoted comma as a
// list: a key that holds one value gets it back whole, a key that holds a list gets its items.
namespace IniValue {

QString scalarText(const QVariant& value);
// The items of a list, or of one text split at its commas; none for an empty value.
QStringList listText(const QVariant& value);

} // namespace IniValue
