/*
 * Makes the files that report PDFs are downloaded into, in a cache subfolder narrowed to its
 * owner. folder creates and narrows the subfolder. create clears leftovers on its first use in the
 * process and opens a fresh temporary file named after the pattern. finishWriting flushes and
 * closes the file so the print system can read it.
 */
#include "core/features/home/data/downloaded_pdf.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <stdexcept>
#include <utility>

namespace {

const QString fileNamePattern = QStringLiteral("report-*.pdf");

} // namespace

QString DownloadedPdf::folder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Without a cache location there is no folder, and create throws.
    if (cache.isEmpty())
        return {};
    const QString path = QDir(cache).filePath(QStringLiteral("print-downloads"));
    // A folder that cannot be made, or cannot be narrowed to its owner, is not used at all.
    if (!QDir().mkpath(path) ||
        !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner))
        return {};
    return path;
}

std::shared_ptr<DownloadedPdf> DownloadedPdf::create()
{
    const QString where = folder();
    if (where.isEmpty())
        throw std::runtime_error("There is no folder to download the PDF into");
    // Once a process: before its first download no file of the folder can belong to a job.
    static bool leftoversRemoved = false;
    // exchange sets the flag and returns its old value, so only the first create in the process
    // removes leftovers.
    if (!std::exchange(leftoversRemoved, true))
        removeLeftovers(where);
    std::shared_ptr<DownloadedPdf> document(new DownloadedPdf);
    document->m_file.setFileTemplate(
        QDir(where).filePath(QString(fileNamePattern).replace(u'*', QStringLiteral("XXXXXX"))));
    // QTemporaryFile creates the file with mode 0600 at once.
    if (!document->m_file.open())
        throw std::runtime_error("The PDF cannot be downloaded into " + where.toStdString() + ": " +
                                 document->m_file.errorString().toStdString());
    return document;
}

bool DownloadedPdf::finishWriting()
{
    // The error state is checked after the flush as well, since an earlier failed write leaves it
    // set.
    const bool written = m_file.flush() && m_file.error() == QFileDevice::NoError;
    m_file.close();
    return written;
}

void DownloadedPdf::removeLeftovers(const QString &folder)
{
    const QDir dir(folder);
    // Hidden files are matched too; a file that cannot be removed is left as it is.
    for (const QString &name : dir.entryList({fileNamePattern}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
}
