#pragma once

#include <QString>

#include <optional>

// How many bytes of one answer the station takes in. A larger answer fails its call rather than
// fill the memory. Each limit is a configuration key holding a whole number of bytes; without
// the key the default holds.
namespace answer_limits {

inline constexpr qint64 mebibyte = qint64(1024) * 1024;
inline constexpr qint64 defaultListBytes = 8 * mebibyte;
inline constexpr qint64 defaultPdfBytes = 64 * mebibyte;

inline const QString listKey = QStringLiteral("MAX_LIST_BYTES");
inline const QString pdfKey = QStringLiteral("MAX_PDF_BYTES");

// The report list and every other JSON answer (MAX_LIST_BYTES).
qint64 listBytes();
// A report's PDF (MAX_PDF_BYTES).
qint64 pdfBytes();

// A positive whole number of bytes ("8388608"), or none.
std::optional<qint64> parseByteCount(const QString &text);
// The size as messages show it: "8 MiB", "512 KiB", "1000 bytes".
QString sizeText(qint64 bytes);

} // namespace answer_limits
