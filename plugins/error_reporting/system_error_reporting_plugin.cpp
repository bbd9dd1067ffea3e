/*
 * Builds the two JSON contexts that describe this machine in error reports, once, in the
 * constructor. It reads them from QSysInfo and the system time zone, and the getters return the
 * stored objects.
 */
#include "system_error_reporting_plugin.h"

#include <QCryptographicHash>
#include <QSysInfo>
#include <QTimeZone>

namespace {

QString osName()
{
    const QString product = QSysInfo::productType();
    // Both product names give the one label "macOS".
    if (product == QLatin1String("macos") || product == QLatin1String("osx"))
        return QStringLiteral("macOS");
    // Every Linux system is named Linux rather than by its distribution; other systems keep Qt's
    // product type.
    if (QSysInfo::kernelType() == QLatin1String("linux"))
        return QStringLiteral("Linux");
    return product;
}

QString hashedHostName()
{
    const QByteArray digest =
        QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8(), QCryptographicHash::Sha256);
    // Twelve hex digits, which are the first 6 of the 32 bytes of the SHA-256 digest.
    return QString::fromLatin1(digest.toHex().left(12));
}

} // namespace

SystemErrorReportingPlugin::SystemErrorReportingPlugin()
{
    m_os = {
        {QStringLiteral("type"), QStringLiteral("os")},
        {QStringLiteral("name"), osName()},
        {QStringLiteral("version"), QSysInfo::productVersion()},
        {QStringLiteral("kernel_version"), QSysInfo::kernelVersion()},
        {QStringLiteral("raw_description"), QSysInfo::prettyProductName()},
    };
    m_device = {
        {QStringLiteral("type"), QStringLiteral("device")},
        {QStringLiteral("family"), QStringLiteral("Desktop")},
        {QStringLiteral("arch"), QSysInfo::currentCpuArchitecture()},
        {QStringLiteral("name"), hashedHostName()},
        {QStringLiteral("timezone"), QString::fromUtf8(QTimeZone::systemTimeZoneId())},
    };
}
