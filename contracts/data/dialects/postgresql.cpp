#include "dialect.h"

namespace {

// The server for shared use. A bound NULL needs its type in "(:P IS NULL OR ...)".
class PostgresDialect final : public DbDialect
{
public:
    QString driver() const override { return QStringLiteral("QPSQL"); }
    QString displayName() const override { return QStringLiteral("PostgreSQL"); }
    bool isFileDatabase(const QString &) const override { return false; }

    QString connectOptions(const QString &given) const override
    {
        // A server that does not answer must not freeze the screen for minutes.
        QStringList options;
        if (!given.isEmpty())
            options << given;
        if (!given.contains(QLatin1String("connect_timeout")))
            options << QStringLiteral("connect_timeout=5");
        return options.join(QLatin1Char(';'));
    }

    QString textCast(const QString &expression) const override
    {
        return QStringLiteral("CAST(%1 AS TEXT)").arg(expression);
    }
    QString textParameter(const QString &placeholder) const override
    {
        return QStringLiteral("CAST(%1 AS TEXT)").arg(placeholder);
    }

    QString listMembership(const QString &expression, const QString &placeholder) const override
    {
        return QStringLiteral(
                   "%1 IN (SELECT json_array_elements_text(CAST(NULLIF(%2, '') AS json)))")
            .arg(expression, placeholder);
    }
};

} // namespace

const DbDialect &dialects::postgresql()
{
    static const PostgresDialect instance;
    return instance;
}
