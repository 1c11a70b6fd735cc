#include "dialect.h"

#include <QSqlDriver>
#include <QVarLengthArray>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

namespace {

// SQLite's lower() folds ASCII letters only, so "joão" would never find "JOÃO". The
// connection gets a lower() that folds every letter, through the SQLite library the Qt driver
// itself uses (resolved at run time, only when that library is already loaded).
namespace sqlitefn {

using Func = void (*)(void *context, int argc, void **argv);
using Destroy = void (*)(void *);
using CreateFunction = int (*)(void *db, const char *name, int argc, int textRep, void *app,
                               Func func, Func step, void (*final)(void *), Destroy destroy);
using ValueText = const unsigned char *(*)(void *value);
using ValueBytes = int (*)(void *value);
using ValueType = int (*)(void *value);
using ResultText = void (*)(void *context, const char *text, int bytes, Destroy destroy);
using ResultNull = void (*)(void *context);

constexpr int kUtf8 = 1;              // SQLITE_UTF8, the text as the database keeps it
constexpr int kDeterministic = 0x800; // SQLITE_DETERMINISTIC
constexpr int kNull = 5;              // SQLITE_NULL

struct Api
{
    CreateFunction create = nullptr;
    ValueText text = nullptr;
    ValueBytes bytes = nullptr;
    ValueType type = nullptr;
    ResultText result = nullptr;
    ResultNull resultNull = nullptr;
    bool ok() const { return create && text && bytes && type && result && resultNull; }
};

Api load()
{
    Api api;
#ifdef Q_OS_UNIX
    // Only the library that is already in the process: a driver with its own built-in SQLite
    // would not accept a handle of another copy.
    void *handle = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return api;
    api.create = reinterpret_cast<CreateFunction>(dlsym(handle, "sqlite3_create_function_v2"));
    api.text = reinterpret_cast<ValueText>(dlsym(handle, "sqlite3_value_text"));
    api.bytes = reinterpret_cast<ValueBytes>(dlsym(handle, "sqlite3_value_bytes"));
    api.type = reinterpret_cast<ValueType>(dlsym(handle, "sqlite3_value_type"));
    api.result = reinterpret_cast<ResultText>(dlsym(handle, "sqlite3_result_text"));
    api.resultNull = reinterpret_cast<ResultNull>(dlsym(handle, "sqlite3_result_null"));
    // The handle stays open for the process: the functions are registered on connections.
#endif
    return api;
}

const Api &api()
{
    static const Api instance = load();
    return instance;
}

// lower() of every letter, or with fold the search form of DbDialect::foldForSearch.
void lowerOrFold(void *context, int argc, void **argv, bool fold)
{
    const Api &a = api();
    if (argc != 1 || a.type(argv[0]) == kNull) {
        a.resultNull(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(a.text(argv[0]));
    const int bytes = a.bytes(argv[0]);
    const auto transient = reinterpret_cast<Destroy>(static_cast<intptr_t>(-1)); // SQLITE_TRANSIENT
    // A filter scans every row: plain ASCII, most of the text, is folded without conversions.
    QVarLengthArray<char, 256> folded(bytes);
    bool ascii = true;
    for (int i = 0; i < bytes; ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        folded[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    if (ascii) {
        a.result(context, folded.constData(), bytes, transient);
        return;
    }
    const QString decoded = QString::fromUtf8(text, bytes);
    const QByteArray lowered =
        (fold ? DbDialect::foldForSearch(decoded) : decoded.toLower()).toUtf8();
    a.result(context, lowered.constData(), int(lowered.size()), transient);
}

void unicodeLower(void *context, int argc, void **argv)
{
    lowerOrFold(context, argc, argv, false);
}

void searchFold(void *context, int argc, void **argv)
{
    lowerOrFold(context, argc, argv, true);
}

void registerOn(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    void *sqlite = *static_cast<void *const *>(handle.constData());
    const Api &a = api();
    if (!sqlite || !a.ok())
        return;
    a.create(sqlite, "lower", 1, kUtf8 | kDeterministic, nullptr, &unicodeLower, nullptr, nullptr,
             nullptr);
    a.create(sqlite, "kmb_fold", 1, kUtf8 | kDeterministic, nullptr, &searchFold, nullptr, nullptr,
             nullptr);
}

} // namespace sqlitefn

// The embedded database: a file, text dates, JSON list membership through json_each.
class SqliteDialect final : public DbDialect
{
public:
    QString driver() const override { return QStringLiteral("QSQLITE"); }
    QString displayName() const override { return QStringLiteral("SQLite"); }
    bool isFileDatabase(const QString &) const override { return true; }
    bool sharedBetweenConnections(const QString &database) const override
    {
        const QString name = database.trimmed();
        return !name.isEmpty() && name != QLatin1String(":memory:") &&
               !name.contains(QLatin1String("mode=memory"));
    }

    QString connectOptions(const QString &given) const override
    {
        // A locked file is waited for a few seconds before giving up.
        QStringList options;
        if (!given.isEmpty())
            options << given;
        if (!given.contains(QLatin1String("QSQLITE_BUSY_TIMEOUT")))
            options << QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
        return options.join(QLatin1Char(';'));
    }

    void prepareConnection(const QSqlDatabase &db) const override { sqlitefn::registerOn(db); }

    QString textCast(const QString &expression) const override
    {
        return QStringLiteral("CAST(%1 AS TEXT)").arg(expression);
    }

    // kmb_fold, registered on every connection, folds case and accents as the pattern was.
    QString containsMatch(const QString &expression, const QString &placeholder) const override
    {
        return QStringLiteral("kmb_fold(%1) LIKE %2 ESCAPE '\\'")
            .arg(textCast(expression), placeholder);
    }

    // SQLite compares dates as the text it keeps: 'YYYY-MM-DD'.
    QVariant dateValue(const QDate &date) const override
    {
        return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd")))
                              : QVariant(QMetaType::fromType<QString>());
    }
    QString dateParameter(const QString &placeholder) const override { return placeholder; }

    QString listMembership(const QString &expression, const QString &placeholder) const override
    {
        return QStringLiteral("%1 IN (SELECT value FROM json_each(NULLIF(%2, '')))")
            .arg(expression, placeholder);
    }

    // sqlite3_interrupt may be called from any thread while the handle is open.
    Canceller canceller(const QSqlDatabase &db) const override
    {
        const QVariant handle = nativeHandle(db);
        using Interrupt = void (*)(void *);
        const auto interrupt =
            reinterpret_cast<Interrupt>(clientFunction("libsqlite3.so.0", "sqlite3_interrupt"));
        if (!interrupt || !handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return {};
        void *sqlite = *static_cast<void *const *>(handle.constData());
        return [interrupt, sqlite] {
            interrupt(sqlite);
            return true;
        };
    }
};

} // namespace

const DbDialect &dialects::sqlite()
{
    static const SqliteDialect instance;
    return instance;
}
