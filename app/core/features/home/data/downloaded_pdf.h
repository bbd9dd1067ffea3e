#pragma once

#include <QString>
#include <QTemporaryFile>

#include <memory>

// A report's PDF as it arrives from the server: a temporary file of the station's user alone
// (mode 0600, in a folder of mode 0700 in the station's cache folder), so that a PDF of any size
// takes disk rather than memory. The file is removed when its last holder lets go of it, after
// the job whatever its outcome; what a killed station left behind is removed before the first
// download of the next start.
class DownloadedPdf final
{
public:
    // The file, empty and open for writing. Throws std::runtime_error when it cannot be made.
    static std::shared_ptr<DownloadedPdf> create();
    // Where the files lie; created (mode 0700) when missing. Empty when there is no cache folder.
    static QString folder();

    DownloadedPdf(const DownloadedPdf &) = delete;
    DownloadedPdf &operator=(const DownloadedPdf &) = delete;

    // Open for writing until finishWriting().
    QFileDevice &file() { return m_file; }
    QString path() const { return m_file.fileName(); }
    qint64 size() const { return m_file.size(); }
    // Writes out what is buffered and closes the file, so that the print system can read it.
    // False (with errorString()) when the bytes did not all reach the disk.
    bool finishWriting();
    QString errorString() const { return m_file.errorString(); }

private:
    DownloadedPdf() = default;
    // Files of an earlier run of the station: none of them belongs to a job any more.
    static void removeLeftovers(const QString &folder);

    QTemporaryFile m_file;
};
