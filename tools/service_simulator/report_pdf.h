#pragma once

// Renders a report as the service's one-page A4 PDF. Needs a QGuiApplication (fonts).

#include "pdf_layout.h"
#include "simulated_report.h"

#include <QByteArray>

QByteArray renderReportPdf(const SimulatedReport &report, const PdfLayout &layout);
