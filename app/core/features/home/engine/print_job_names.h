#pragma once

#include <QString>

class Report;

// What the print system keeps with a report's job: its name, which the print queue shows (so an
// operator tells the jobs apart there), and its document's name, by which the station finds the
// job again after a stop. Each within the 255 bytes a name may have in the print system.
struct PrintJobNames
{
    QString job;      // "Report R-17 · 品川 300 あ 12-34"
    QString document; // "Report R-17"
};

PrintJobNames printJobNamesOf(const Report &report);

// The text cut to at most `maxBytes` bytes of UTF-8, at a character's end, with control
// characters (from outside input) turned into spaces.
QString boundedName(const QString &text, qsizetype maxBytes);
