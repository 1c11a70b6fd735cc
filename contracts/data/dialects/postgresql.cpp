#include "dialect.h"

#include <memory>

namespace {

// Accented lower-case letters and their plain forms, position by position.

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

    // A trigram GIN index on each column's folded text, the very expression containsMatch
    // writes, so a substring search over a million rows reads the index instead of the table
    // (measured at 1M suppliers: 4.9 s for a rare term without it, 3 ms with it).
    QStringList searchIndexes(const QString &table, const QString &,
                              const QStringList &columns) const override
    {
        QStringList statements{QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm")};
        for (const QString &column : columns)
            statements << QStringLiteral(
                              "CREATE INDEX IF NOT EXISTS IX_%1_BUSCA_%2 ON %1 USING gin "
                              "(%3 gin_trgm_ops)")
                              .arg(table, column, foldExpression(textCast(column)));
        return statements;
    }

    static QString foldExpression(const QString &text)
    {
        return QStringLiteral("translate(lower(%1), '%2', '%3')")
            .arg(text, accentedLetters(), plainLetters());
    }

    QString listMembership(const QString &expression, const QString &placeholder) const override
    {
        return QStringLiteral(
                   "%1 IN (SELECT json_array_elements_text(CAST(NULLIF(%2, '') AS json)))")
            .arg(expression, placeholder);
    }

    // The protocol's cancel request (PQcancel), which libpq sends on a connection of its own and
    // allows from any thread; its key is read from the connection now, on its own thread.
    Canceller canceller(const QSqlDatabase &db) const override
    {
        const QVariant handle = nativeHandle(db);
        using GetCancel = void *(*)(void *);
        using FreeCancel = void (*)(void *);
        using Cancel = int (*)(void *, char *, int);
        const auto getCancel =
            reinterpret_cast<GetCancel>(clientFunction("libpq.so.5", "PQgetCancel"));
        const auto freeCancel =
            reinterpret_cast<FreeCancel>(clientFunction("libpq.so.5", "PQfreeCancel"));
        const auto cancel = reinterpret_cast<Cancel>(clientFunction("libpq.so.5", "PQcancel"));
        // Qt names the handle's type by libpq's struct (pg_conn*).
        const char *type = handle.typeName();
        if (!getCancel || !freeCancel || !cancel || !handle.isValid() || !type ||
            (qstrcmp(type, "pg_conn*") != 0 && qstrcmp(type, "PGconn*") != 0))
            return {};
        void *conn = *static_cast<void *const *>(handle.constData());
        std::shared_ptr<void> key(conn ? getCancel(conn) : nullptr, [freeCancel](void *k) {
            if (k)
                freeCancel(k);
        });
        if (!key)
            return {};
        return [cancel, key] {
            char error[256];
            return cancel(key.get(), error, int(sizeof error)) == 1;
        };
    }
};

} // namespace

const DbDialect &dialects::postgresql()
{
    static const PostgresDialect instance;
    return instance;
}
