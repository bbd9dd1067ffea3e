/*
 * Reads test PDFs in two ways: the media box comes straight from the raw bytes by a regular
 * expression, while text and word boxes come from running pdftotext. runPdfTool is the shared path
 * for the second way. It writes the bytes into a temporary folder, puts that file's path in place
 * of each "{pdf}" argument and collects the exit code and both output streams. pdfText and
 * pdfWords then NFKC-normalise what the tool printed.
 */
#include "pdf_reading.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

QSizeF pdfMediaBox(const QByteArray &pdf)
{
    // Only a box that starts at "0 0" matches, and only the first match is used; "/MediaBox [0 0
    // 595 842]" gives a size of 595 by 842.
    static const QRegularExpression box(
        QStringLiteral(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])"));
    const QRegularExpressionMatch match = box.match(QString::fromLatin1(pdf));
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

bool popplerAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

PdfToolResult runPdfTool(const QString &program, QStringList arguments, const QByteArray &pdf)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    QFile file(path);
    // If the PDF cannot be written in full, the default result is returned, with exit code -1 and
    // empty output.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();

    arguments.replaceInStrings(QStringLiteral("{pdf}"), path);
    QProcess process;
    process.start(program, arguments);
    // A tool still running after 60 seconds also yields the default result, with exit code -1.
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QString pdfText(const QByteArray &pdf)
{
    const PdfToolResult result = runPdfTool(QStringLiteral("pdftotext"),
                                            {QStringLiteral("{pdf}"), QStringLiteral("-")}, pdf);
    return QString::fromUtf8(result.output).normalized(QString::NormalizationForm_KC);
}

QList<PdfWord> pdfWords(const QByteArray &pdf)
{
    const PdfToolResult result =
        runPdfTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-bbox"), QStringLiteral("{pdf}"), QStringLiteral("-")}, pdf);
    // Each word element of the -bbox output is matched in order, so the list keeps the order
    // pdftotext printed the words in.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<PdfWord> words;
    auto matches = word.globalMatch(QString::fromUtf8(result.output));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QPointF topLeft(match.captured(1).toDouble(), match.captured(2).toDouble());
        const QPointF bottomRight(match.captured(3).toDouble(), match.captured(4).toDouble());
        words.append({match.captured(5).normalized(QString::NormalizationForm_KC),
                      QRectF(topLeft, bottomRight)});
    }
    return words;
}

PdfWord findWord(const QList<PdfWord> &words, const QString &text)
{
    for (const PdfWord &word : words) {
        if (word.text == text)
            return word;
    }
    return {};
}
