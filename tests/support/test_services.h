#pragma once

// Where the real services of the integration tests are: the print stack and the throwaway keyring
// started by scripts/services/print-stack and scripts/services/keyring, whose .env files the test
// run sources. A test whose service is absent is skipped, or fails when TARV_REQUIRE_SERVICES=1.

#include <QString>
#include <QTest>

struct PrintStackServices
{
    QString cupsServer;        // CUPS_SERVER, host:port of the private cupsd
    QString printerUrl;        // the queue's printer-uri-supported
    QString printerName;       // the queue's name
    QString receivedDocuments; // folder with one file per document the virtual printer received
    QString jobLog;           // one line of NAME=value fields (tab-separated) per received document
    QString directPrinterUri; // the virtual printer itself, past the queue
};

// Empty when the service is there; otherwise what is missing and how to start it.
QString missingPrintStack();
QString missingKeyring();

PrintStackServices printStackServices();
bool testServicesRequired();

// Skips the test (or fails it under TARV_REQUIRE_SERVICES=1) when `missing` is not empty.
#define TARV_REQUIRE_SERVICE(missing)                                                              \
    do {                                                                                           \
        const QString missingService = (missing);                                                  \
        if (!missingService.isEmpty()) {                                                           \
            if (testServicesRequired())                                                            \
                QFAIL(qPrintable(missingService));                                                 \
            QSKIP(qPrintable(missingService));                                                     \
        }                                                                                          \
    } while (false)
