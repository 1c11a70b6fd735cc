/*
 * HostSettings::read builds the settings from an INI file, starting from the member defaults and
 * overriding each key the file holds. An empty name returns the defaults with configFile left
 * empty. A file that does not exist leaves QSettings with no keys, so every value keeps its
 * default and exists is false.
 */
#include "hostsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

HostSettings HostSettings::read(const QString &configFile)
{
    HostSettings s;
    if (configFile.isEmpty())
        return s;
    const QFileInfo info(configFile);
    s.configFile = info.absoluteFilePath();
    s.exists = info.isFile();
    const QDir base = info.absoluteDir();
    // Empty and absolute paths pass through unchanged. A relative path is joined to the file's
    // folder, so with /opt/app/host.ini, "reports" becomes /opt/app/reports.
    auto resolved = [&](const QString &path) {
        return path.isEmpty() || !QDir::isRelativePath(path) ? path : base.absoluteFilePath(path);
    };

    QSettings ini(s.configFile, QSettings::IniFormat);
    s.databaseDriver = ini.value(QStringLiteral("Database/Driver"), s.databaseDriver).toString();
    s.databaseName = ini.value(QStringLiteral("Database/Name")).toString();
    s.databaseHost = ini.value(QStringLiteral("Database/Host")).toString();
    s.databasePort = ini.value(QStringLiteral("Database/Port"), 0).toInt();
    s.databaseUser = ini.value(QStringLiteral("Database/User")).toString();
    s.databasePassword = ini.value(QStringLiteral("Database/Password")).toString();
    s.databaseOptions = ini.value(QStringLiteral("Database/Options")).toString();
    // A negative timeout is clamped to 0, meaning no limit; for example, -5 becomes 0.
    s.databaseStatementTimeout = qMax(
        0,
        ini.value(QStringLiteral("Database/StatementTimeout"), s.databaseStatementTimeout).toInt());

    s.appServerHost = ini.value(QStringLiteral("AppServer/Host"), s.appServerHost).toString();
    s.appServerPort = ini.value(QStringLiteral("AppServer/Port"), s.appServerPort).toInt();

    s.reportsDirectory = resolved(ini.value(QStringLiteral("Reports/Directory")).toString());

    return s;
}
