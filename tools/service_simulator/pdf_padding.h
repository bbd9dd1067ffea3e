#pragma once

// Grows a PDF to an exact size, for tests and benchmarks of large downloads. The padding is
// random text in comment lines placed just before the cross-reference table, so every object
// keeps its offset and the PDF stays valid.

#include <QByteArray>

// The padded PDF; the PDF unchanged when it is already that large or has no classic
// cross-reference table to move.
QByteArray padPdf(const QByteArray &pdf, qint64 targetSize);
