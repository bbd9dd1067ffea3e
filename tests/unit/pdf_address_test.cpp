/*
 * Checks that pdfAddress appends six print settings as query items to a report URL, and that it
 * throws std::invalid_argument for URLs of other schemes, without a host, relative, empty or
 * malformed. In joined_data each row gives a report URL, the top value and the whole expected
 * address. joined passes the other five settings unchanged, so only the top value differs from row
 * to row.
 */
#include "core/features/home/engine/pdf_address.h"

#include <QTest>

#include <stdexcept>

class PdfAddressTest final : public QObject
{
    Q_OBJECT

private slots:
    void joined_data()
    {
        QTest::addColumn<QString>("reportUrl");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("address");
        // These are the six items in the order the output must have them, built from the values
        // joined passes. Rows that vary the top value patch this text with replace, so the other
        // five items stay identical.
        const QString items = "top=5&bottom=0&left=10&right=7&scale=1.0&type=formal";
        QTest::newRow("no query") << "https://api.test/reports/7/pdf"
                                  << "5"
                                  << "https://api.test/reports/7/pdf?" + items;
        QTest::newRow("query of its own") << "http://127.0.0.1:8080/r?x=1"
                                          << "5"
                                          << "http://127.0.0.1:8080/r?x=1&" + items;
        // Both earlier top items must vanish while x=1 keeps its place, so the appended settings
        // are the only items of their name.
        QTest::newRow("same item replaced") << "https://api.test/r?top=9&x=1&top=8"
                                            << "5"
                                            << "https://api.test/r?x=1&" + items;
        // Escapes already in the query must come out byte for byte. For example, %2B must stay %2B
        // and not be decoded to +.
        QTest::newRow("encoded query kept as sent")
            << "https://cdn.test/r?sig=a%2Bb%3D%26c&e=%20"
            << "5"
            << "https://cdn.test/r?sig=a%2Bb%3D%26c&e=%20&" + items;
        // The items go before the fragment, so #page still ends the address.
        QTest::newRow("fragment stays last") << "https://api.test/r#page"
                                             << "5"
                                             << "https://api.test/r?" + items + "#page";
        QTest::newRow("negative margin")
            << "https://api.test/r"
            << "-3"
            << "https://api.test/r?" + QString(items).replace("top=5", "top=-3");
        QTest::newRow("blank encoded")
            << "https://api.test/r"
            << " 5"
            << "https://api.test/r?" + QString(items).replace("top=5", "top=%205");
        QTest::newRow("plus encoded")
            << "https://api.test/r"
            << "+5"
            << "https://api.test/r?" + QString(items).replace("top=5", "top=%2B5");
        // The delimiters &, = and # in the value must become %26, %3D and %23, so a value cannot
        // add items or a fragment of its own.
        QTest::newRow("delimiters encoded")
            << "https://api.test/r"
            << "5&type=x#y"
            << "https://api.test/r?" + QString(items).replace("top=5", "top=5%26type%3Dx%23y");
    }

    void joined()
    {
        QFETCH(QString, reportUrl);
        QFETCH(QString, top);
        QFETCH(QString, address);
        // The list maps in order to top, bottom, left, right, scale and type, as the items text
        // above shows.
        QCOMPARE(pdfAddress(reportUrl, {top, "0", "10", "7", "1.0", "formal"}), address);
    }

    // Only the server's own kind of address: no local files, no other protocols.
    void refused_data()
    {
        QTest::addColumn<QString>("reportUrl");
        QTest::newRow("ftp") << "ftp://api.test/r.pdf";
        // A file URL is refused even though it has a host.
        QTest::newRow("local file with a host") << "file://localhost/etc/passwd";
        QTest::newRow("resource") << "qrc:/.env";
        QTest::newRow("no host") << "https:///r";
        QTest::newRow("relative") << "/reports/7/pdf";
        QTest::newRow("empty") << "";
        // A space inside the path must make the URL invalid rather than be escaped.
        QTest::newRow("not a url") << "https://api.test/r r";
    }

    void refused()
    {
        QFETCH(QString, reportUrl);
        // The row fails if pdfAddress returns normally or throws any other type.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 pdfAddress(reportUrl, {"5", "0", "10", "7", "1.0", "formal"}));
    }
};

QTEST_GUILESS_MAIN(PdfAddressTest)
#include "pdf_address_test.moc"
