#include "register/opensalenote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

OpenSaleNote::OpenSaleNote(const QString& settingsPath)
{
    const QString settings = QFileInfo(settingsPath).canonicalFilePath();
    m_path = QFileInfo(settings.isEmpty() ? settingsPath : settings)
                 .absoluteDir()
                 .filePath(u"kel-open-sale"_s);
}

std::optional<QString> OpenSaleNote::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString transid = QString::fromUtf8(file.read(64)).trimmed();
    if (transid.isEmpty())
        return std::nullopt;
    return transid;
}

bool OpenSaleNote::write(const QString& transid) const
{
    QSaveFile file(m_path);
    return file.open(QIODevice::WriteOnly) && file.write(transid.toUtf8() + '\n') >= 0 &&
           file.commit();
}

bool OpenSaleNote::clear() const
{
    return !QFile::exists(m_path) || QFile::remove(m_path);
}
