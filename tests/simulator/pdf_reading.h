#pragma once

// Looks into PDFs the way a reader sees them: page box from the file, text and word positions
// through poppler's pdftotext, and pdfinfo's verdict on the file's structure.

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

struct PdfWord
{
    QString text; // NFKC-normalised, so CJK compatibility forms read as the usual characters
    QRectF box;   // points, from the page's top left corner
};

struct PdfToolResult
{
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// The /MediaBox of the first page in points; empty when there is none.
QSizeF pdfMediaBox(const QByteArray &pdf);

bool popplerAvailable();
PdfToolResult runPdfTool(const QString &program, QStringList arguments, const QByteArray &pdf);
// The PDF's text, NFKC-normalised.
QString pdfText(const QByteArray &pdf);
QList<PdfWord> pdfWords(const QByteArray &pdf);
// The first word whose text equals text; an empty box when none does.
PdfWord findWord(const QList<PdfWord> &words, const QString &text);
