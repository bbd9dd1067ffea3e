#pragma once

// How a report PDF is to be laid out, read from the query of a PDF request:
// top, bottom, left, right (millimetres), scale (a factor, 1.0 = 100 %) and type
// ("digitacho" = A4 landscape, "formal" = A4 portrait).

#include "form_encoding.h"

#include <variant>

enum class ReportType
{
    Digitacho,
    Formal,
};

struct PdfLayout
{
    double topMm = 0;
    double bottomMm = 0;
    double leftMm = 0;
    double rightMm = 0;
    double scale = 1.0;
    ReportType type = ReportType::Digitacho;
};

// The layout, or a message that names the missing or unusable value.
std::variant<PdfLayout, QString> parsePdfLayout(const FormFields &query);
