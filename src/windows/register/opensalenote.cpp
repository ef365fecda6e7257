#include "register/opensalenote.h"

#include "values/sharedfolderfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

OpenSaleNote::OpenSaleNote(const QString& settingsPath)
{
    const QString settings = QFileInfo(settingsPath).canonicalFilePath();
    m_path = QFileInfo(settings.isEmpty() ? settingsPath : settings)
                 .absoluteDir()
                 .filePath(u"kel-open-sale"_s);
}

// The note lies in the shop's data folder, where another cashier may have put a link or a named
// pipe under its name: it is read only as a file of its own and written by replacing it.
std::optional<QString> OpenSaleNote::read() const
{
    const std::optional<QByteArray> note = SharedFolderFile::readRegular(m_path, 64);
    if (!note)
        return std::nullopt;
    const QString transid = QString::fromUtf8(*note).trimmed();
    if (transid.isEmpty())
        return std::nullopt;
    return transid;
}

bool OpenSaleNote::write(const QString& transid) const
{
    return SharedFolderFile::replace(m_path, transid.toUtf8() + '\n');
}

bool OpenSaleNote::clear() const
{
    return !QFile::exists(m_path) || QFile::remove(m_path);
}
