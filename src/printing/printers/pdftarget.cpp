#include "printers/targets.h"
#include "receipts/receiptlayout.h"
#include "receipts/receiptpages.h"
#include "values/sharedfolderfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace printing {
namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString printToPdf(const Job& job, const PaperWidth& paper)
{
    const QString folder = job.settings.printer.place;
    if (!QFileInfo(folder).isDir())
        return u"the folder %1 for the receipt PDFs is not there"_s.arg(
            QDir::toNativeSeparators(folder));
    const QString path = QDir(folder).filePath(pdfFileName(job));
    const auto failed = [&](const QString& reason) {
        return u"the %1 PDF %2 could not be written: %3"_s.arg(
            job.report ? u"report"_s : u"receipt"_s, QDir::toNativeSeparators(path), reason);
    };
    // The PDF is written into a file of its own and then takes the receipt's name in one step:
    // a reader never finds half a receipt, and a link someone put in the shared folder under
    // that name is replaced, never written through into the file it leads to.
    QString made;
    const int fd = SharedFolderFile::createBeside(path, made);
    if (fd < 0)
        return failed(systemError(errno));
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(QFile::encodeName(made).constData());
        return failed(file.errorString());
    }
    const auto discard = [&](const QString& reason) {
        file.close();
        ::unlink(QFile::encodeName(made).constData());
        return failed(reason);
    };
    {
        QPdfWriter writer(&file);
        writer.setTitle(documentName(job));
        writer.setCreator(u"kel"_s);
        if (!drawReceiptPages(writer, layoutOf(job, paper.columns), paper))
            return discard(file.errorString());
    }
    if (!file.flush())
        return discard(file.errorString());
    if (::fsync(fd) != 0)
        return discard(systemError(errno));
    file.close();
    if (::rename(QFile::encodeName(made).constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(made).constData());
        return failed(systemError(error));
    }
    return {};
}

} // namespace printing
