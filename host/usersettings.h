#pragma once

#include <QByteArray>
#include <QString>

// What the host remembers between runs, in the user's settings of the host application (never
// in a module): the main window's geometry, the folder criteria files were last opened from,
// and what the shared libraries ask through userPreferences() (the folder and format of the last
// save).
namespace UserSettings {
// Makes the shared libraries' preferences live in the host's user settings.
void installPreferences();
QByteArray windowGeometry();
void setWindowGeometry(const QByteArray &geometry);
QString criteriaFolder();
void setCriteriaFolder(const QString &folder);
} // namespace UserSettings
