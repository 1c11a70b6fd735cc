#pragma once

#include "components_global.h"

#include <QString>
#include <QVariant>

// What the user chose last (the folder and format of a save, ...), kept between runs by the
// host in its user settings. The shared libraries ask through this and keep nothing of their
// own; without a host (tests, tools) the values live in memory for the process.
class COMPONENTS_EXPORT UserPreferences
{
public:
    virtual ~UserPreferences();
    virtual QVariant value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
};

COMPONENTS_EXPORT UserPreferences *userPreferences();
// The host installs its own; null goes back to the one in memory.
COMPONENTS_EXPORT void setUserPreferences(UserPreferences *preferences);
