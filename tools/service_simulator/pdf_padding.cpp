/*
 * Inserts comment lines just before the xref table and rewrites the startxref number so that it
 * points at the moved table, while objects before the table keep their offsets. The padding size
 * is solved so that the padding plus any extra digits of the new offset add exactly the missing
 * bytes.
 */
#include "pdf_padding.h"

#include <QRandomGenerator>
#include <QtDebug>

namespace {

constexpr qsizetype kLineLength = 100;

int digits(qint64 value)
{
    return int(QByteArray::number(value).size());
}

// Produces size bytes in lines of 100 bytes each: '%', 98 characters from the 64-character
// alphabet, then a newline, with the final byte forced to a newline; the caller only passes a
// positive size.
QByteArray commentLines(qsizetype size)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Random bytes first, then each turned into one of 64 characters.
    QByteArray padding(size, 'A');
    const qsizetype words = size / qsizetype(sizeof(quint32));
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(padding.data()), words);
    for (qsizetype i = 0; i < size; ++i) {
        const qsizetype column = i % kLineLength;
        if (column == 0)
            padding[i] = '%';
        else if (column == kLineLength - 1)
            padding[i] = '\n';
        else
            padding[i] = kAlphabet[static_cast<unsigned char>(padding[i]) % 64];
    }
    // A last line that is a lone newline is plain white space, which is fine too.
    padding[size - 1] = '\n';
    return padding;
}

} // namespace

QByteArray padPdf(const QByteArray &pdf, qint64 targetSize)
{
    if (targetSize <= pdf.size())
        return pdf;

    const qsizetype keyword = pdf.lastIndexOf("startxref");
    if (keyword < 0) {
        qWarning("PDF padding skipped: no startxref");
        return pdf;
    }
    const qsizetype numberStart = keyword + qsizetype(qstrlen("startxref"));
    qsizetype numberEnd = numberStart;
    while (numberEnd < pdf.size() &&
           (pdf[numberEnd] == '\n' || pdf[numberEnd] == '\r' || pdf[numberEnd] == ' '))
        ++numberEnd;
    const qsizetype digitsStart = numberEnd;
    while (numberEnd < pdf.size() && pdf[numberEnd] >= '0' && pdf[numberEnd] <= '9')
        ++numberEnd;
    bool ok = false;
    const qint64 xrefOffset = pdf.mid(digitsStart, numberEnd - digitsStart).toLongLong(&ok);
    if (!ok || pdf.mid(xrefOffset, 4) != "xref") {
        qWarning("PDF padding skipped: no cross-reference table at startxref");
        return pdf;
    }

    // The startxref number grows with the padding and may gain a digit.
    const qint64 missing = targetSize - pdf.size();
    qint64 paddingSize = missing;
    // Example: offset 9990 with 20 bytes missing. A first guess of 20 gives 10010, one digit
    // longer, so the padding becomes 19; 9990 + 19 = 10009 still has five digits, and 19 + 1 = 20.
    for (int round = 0; round < 3; ++round)
        paddingSize = missing - (digits(xrefOffset + paddingSize) - digits(xrefOffset));
    // If no size fits exactly, the PDF is returned unpadded rather than a byte off.
    if (paddingSize <= 0 ||
        paddingSize + digits(xrefOffset + paddingSize) - digits(xrefOffset) != missing)
        return pdf;

    QByteArray padded;
    padded.reserve(targetSize);
    padded += pdf.left(xrefOffset);
    padded += commentLines(paddingSize);
    padded += pdf.mid(xrefOffset, digitsStart - xrefOffset);
    padded += QByteArray::number(xrefOffset + paddingSize);
    padded += pdf.mid(numberEnd);
    return padded;
}
