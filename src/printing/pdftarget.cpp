#include "printing/receiptlayout.h"
#include "printing/receiptpages.h"
#include "printing/targets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRandomGenerator>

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

// A new file of its own beside `path`, hidden, so that nothing that lists the PDFs takes it for a
// receipt: made by this call (O_EXCL, which follows no link at the name either), or -1 with errno
// set.
int createBeside(const QString& path, QString& made)
{
    const QFileInfo target(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = target.dir().filePath(
            u".%1-%2"_s.arg(target.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')));
        const int fd = ::open(QFile::encodeName(made).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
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
    const int fd = createBeside(path, made);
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
