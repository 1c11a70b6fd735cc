/*
 * Stores the host's per-user values in the default QSettings under fixed keys; the shared
 * libraries' preferences are kept under the "Preferences/" group through the adapter installed
 * here.
 */
#include "usersettings.h"

#include "userpreferences.h"

#include <QDir>
#include <QSettings>

namespace {
const QString kGeometry = QStringLiteral("MainWindow/Geometry");
const QString kCriteriaFolder = QStringLiteral("Criteria/Folder");

// Kept under their own group of the host's settings.
class HostPreferences final : public UserPreferences
{
public:
    QVariant value(const QString &key) const override
    {
        return QSettings().value(QStringLiteral("Preferences/") + key);
    }
    void setValue(const QString &key, const QVariant &value) override
    {
        QSettings().setValue(QStringLiteral("Preferences/") + key, value);
    }
};
} // namespace

void UserSettings::installPreferences()
{
    // Static, so the pointer handed to setUserPreferences stays valid for the rest of the program.
    static HostPreferences preferences;
    setUserPreferences(&preferences);
}

QByteArray UserSettings::windowGeometry()
{
    return QSettings().value(kGeometry).toByteArray();
}

void UserSettings::setWindowGeometry(const QByteArray &geometry)
{
    QSettings().setValue(kGeometry, geometry);
}

QString UserSettings::criteriaFolder()
{
    const QString folder = QSettings().value(kCriteriaFolder).toString();
    // An unset folder, or one that no longer exists, falls back to the home directory.
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

void UserSettings::setCriteriaFolder(const QString &folder)
{
    QSettings().setValue(kCriteriaFolder, folder);
}
