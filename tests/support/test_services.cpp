#include "test_services.h"

#include <QStringList>

namespace {

QString variable(const char *name)
{
    return qEnvironmentVariable(name);
}

QString unset(std::initializer_list<const char *> names)
{
    QStringList missing;
    for (const char *name : names)
        if (variable(name).isEmpty())
            missing.append(QLatin1String(name));
    return missing.join(QStringLiteral(", "));
}

} // namespace

QString missingPrintStack()
{
    const QString missing = unset({"CUPS_SERVER", "TARV_TEST_PRINTER_URL", "TARV_TEST_PRINTER_NAME",
                                   "TARV_TEST_PRINTER_SPOOL", "TARV_TEST_PRINTER_JOBLOG",
                                   "TARV_TEST_PRINTER_DIRECT_URI"});
    if (missing.isEmpty())
        return {};
    return QStringLiteral("The test print stack is not running (%1 unset). Start it with "
                          "scripts/services/print-stack start DIR and source DIR/print-stack.env")
        .arg(missing);
}

QString missingKeyring()
{
    const QString bus = variable("TARV_TEST_KEYRING_BUS");
    // Never the user's own keyring: only the throwaway one on its private bus.
    if (!bus.isEmpty() && bus == variable("DBUS_SESSION_BUS_ADDRESS"))
        return {};
    return QStringLiteral("The throwaway test keyring is not this process's session bus. Start it "
                          "with scripts/services/keyring start DIR and source DIR/keyring.env");
}

PrintStackServices printStackServices()
{
    return {variable("CUPS_SERVER"),
            variable("TARV_TEST_PRINTER_URL"),
            variable("TARV_TEST_PRINTER_NAME"),
            variable("TARV_TEST_PRINTER_SPOOL"),
            variable("TARV_TEST_PRINTER_JOBLOG"),
            variable("TARV_TEST_PRINTER_DIRECT_URI")};
}

bool testServicesRequired()
{
    return variable("TARV_REQUIRE_SERVICES") == QLatin1String("1");
}
