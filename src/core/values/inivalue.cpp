#include "values/inivalue.h"

namespace IniValue {

QString scalarText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

QStringList listText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    const QString text = value.toString();
    return text.trimmed().isEmpty() ? QStringList() : text.split(u',');
}

} // namespace IniValue
