#pragma once

#include <QString>

// What the server renders a report's PDF with: margins in millimetres, scale factor, report type.
struct PdfPrintParameters
{
    QString top;
    QString bottom;
    QString left;
    QString right;
    QString scale;
    QString type;
};

// The address of a report's PDF: the report's url with top, bottom, left, right, scale and type
// as query items (percent-encoded), after whatever query the url has already; an item of the
// same name there is replaced. Throws std::invalid_argument for a url that is not an http or
// https address with a host.
QString pdfAddress(const QString &reportUrl, const PdfPrintParameters &parameters);
