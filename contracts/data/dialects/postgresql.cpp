#include "dialect.h"

namespace {

// Accented lower-case letters and their plain forms, position by position.
constexpr char kAccented[] = "áàâãäåāéèêëēíìîïīóòôõöøōúùûüūçñýÿ";
constexpr char kPlain[] = "aaaaaaaeeeeeiiiiiooooooouuuuucnyy";

// The server for shared use.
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

    // lower() folds every letter; translate() drops the accents of Portuguese (and the other
    // Latin letters a name may hold) without an extension, and is immutable, so an expression
    // index can serve it.
    QString containsMatch(const QString &expression, const QString &placeholder) const override
    {
        return QStringLiteral("%1 LIKE %2 ESCAPE '\\'")
            .arg(foldExpression(textCast(expression)), placeholder);
    }

    static QString foldExpression(const QString &text)
    {
        return QStringLiteral("translate(lower(%1), '%2', '%3')")
            .arg(text, QString::fromUtf8(kAccented), QLatin1String(kPlain));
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
