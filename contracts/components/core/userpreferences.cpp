/*
 * Keeps one preferences object for the process: the one the host installed, or else an in-memory
 * map that starts empty and lives until exit.
 */
#include "userpreferences.h"

#include <QHash>

namespace {

class MemoryPreferences final : public UserPreferences
{
public:
    QVariant value(const QString &key) const override { return m_values.value(key); }
    void setValue(const QString &key, const QVariant &value) override { m_values[key] = value; }

private:
    // A key never set reads as an invalid QVariant.
    QHash<QString, QVariant> m_values;
};

MemoryPreferences g_memory;
UserPreferences *g_preferences = nullptr;

} // namespace

UserPreferences::~UserPreferences() = default;

UserPreferences *userPreferences()
{
    return g_preferences ? g_preferences : &g_memory;
}

void setUserPreferences(UserPreferences *preferences)
{
    g_preferences = preferences;
}
