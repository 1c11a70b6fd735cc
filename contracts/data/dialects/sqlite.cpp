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

QString foldLevels(const QString &first, int columnCount);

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

    // An FTS5 trigram index over a folded copy of the columns, kept in step by triggers:
    //   KMB_BUSCA_<table>_ID (ID INTEGER PRIMARY KEY, <key> UNIQUE): a stable number per row
    //     (a table's own rowid may change on VACUUM);
    //   KMB_BUSCA_<table>: contentless FTS5, rowid = that number, the columns without accents
    //     (the trigram tokenizer of SQLite 3.40 folds case but not accents).
    // The triggers fold with replace() alone, so any program writing the table keeps the index
    // right, also one without this application's functions. Run again, it rebuilds.
    QStringList searchIndexes(const QString &table, const QString &key,
                              const QStringList &columns) const override
    {
        const QString ids = QStringLiteral("KMB_BUSCA_%1_ID").arg(table);
        const QString fts = QStringLiteral("KMB_BUSCA_%1").arg(table);
        const QString list = columns.join(QLatin1String(", "));
        const auto folded = [&](const QString &rowId, const QString &row, const QString &from) {
            QStringList first{rowId + QLatin1String(" AS R")};
            for (int i = 0; i < columns.size(); ++i)
                first << QStringLiteral("CAST(%1%2 AS TEXT) AS c%3").arg(row, columns.at(i)).arg(i);
            return foldLevels(QStringLiteral("SELECT ") + first.join(QLatin1String(", ")) + from,
                              int(columns.size()));
        };
        const auto ftsColumns = [&](const QString &prefix) {
            QStringList names{QStringLiteral("rowid")};
            names << columns;
            QStringList values{QStringLiteral("R")};
            for (int i = 0; i < columns.size(); ++i)
                values << QStringLiteral("c%1").arg(i);
            return QStringLiteral("INSERT INTO %1(%2%3) SELECT %4%5 FROM (%6)")
                .arg(fts, prefix.isEmpty() ? QString() : fts + QLatin1String(", "),
                     names.join(QLatin1String(", ")),
                     prefix.isEmpty() ? QString() : prefix + QLatin1String(", "),
                     values.join(QLatin1String(", ")));
        };
        const auto idOf = [&](const QString &row) {
            return QStringLiteral("(SELECT ID FROM %1 WHERE %2 = %3%2)").arg(ids, key, row);
        };
        const QString insertNew = ftsColumns(QString()).arg(
            folded(idOf(QStringLiteral("new.")), QStringLiteral("new."), QString()));
        const QString deleteOld =
            ftsColumns(QStringLiteral("'delete'"))
                .arg(folded(idOf(QStringLiteral("old.")), QStringLiteral("old."), QString()));
        return {
            QStringLiteral("DROP TRIGGER IF EXISTS %1_AI").arg(fts),
            QStringLiteral("DROP TRIGGER IF EXISTS %1_AD").arg(fts),
            QStringLiteral("DROP TRIGGER IF EXISTS %1_AU").arg(fts),
            QStringLiteral("DROP TABLE IF EXISTS %1").arg(fts),
            QStringLiteral("DROP TABLE IF EXISTS %1").arg(ids),
            QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY, %2 NOT NULL UNIQUE)")
                .arg(ids, key),
            QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='', columnsize=0, "
                           "tokenize='trigram')")
                .arg(fts, list),
            QStringLiteral("INSERT INTO %1(%2) SELECT %2 FROM %3 ORDER BY %2").arg(ids, key, table),
            ftsColumns(QString()).arg(
                folded(QStringLiteral("i.ID"), QStringLiteral("t."),
                       QStringLiteral(" FROM %1 t JOIN %2 i ON i.%3 = t.%3").arg(table, ids, key))),
            QStringLiteral("CREATE TRIGGER %1_AI AFTER INSERT ON %2 BEGIN "
                           "INSERT INTO %3(%4) VALUES (new.%4); %5; END")
                .arg(fts, table, ids, key, insertNew),
            QStringLiteral("CREATE TRIGGER %1_AD AFTER DELETE ON %2 BEGIN "
                           "%3; DELETE FROM %4 WHERE %5 = old.%5; END")
                .arg(fts, table, deleteOld, ids, key),
            QStringLiteral("CREATE TRIGGER %1_AU AFTER UPDATE OF %2, %3 ON %4 BEGIN "
                           "%5; UPDATE %6 SET %2 = new.%2 WHERE %2 = old.%2; %7; END")
                .arg(fts, key, list, table, deleteOld, ids, insertNew)};
    }

    QString searchIndexColumns() const override
    {
        return QStringLiteral(
            "SELECT 'k', name FROM pragma_table_info('KMB_BUSCA_' || :qd_t || '_ID') "
            "WHERE pk = 0 UNION ALL "
            "SELECT 'c', name FROM pragma_table_info('KMB_BUSCA_' || :qd_t)");
    }

    QString indexedContains(const QString &table, const QString &key,
                            const QString &placeholder) const override
    {
        return QStringLiteral("%2 IN (SELECT %2 FROM KMB_BUSCA_%1_ID WHERE ID IN "
                              "(SELECT rowid FROM KMB_BUSCA_%1 WHERE KMB_BUSCA_%1 MATCH %3))")
            .arg(table, key, placeholder);
    }

    // A phrase of the term: trigrams in a row, so a substring; shorter than a trigram, the
    // index cannot tell.
    QVariant indexedTerm(const QString &typed) const override
    {
        QString term = searchTerm(typed);
        if (term.size() < 3)
            return {};
        term.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QString(QLatin1Char('"') + term + QLatin1Char('"'));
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

// Accents removed with replace() in levels of nested selects (one level of some 60 nested
// calls overflows SQLite's parser). Plain ASCII text, most of it, skips the calls.
QString foldLevels(const QString &first, int columnCount)
{
    const QString accented = DbDialect::accentedLetters();
    const QString plain = DbDialect::plainLetters();
    QList<std::pair<QChar, QChar>> pairs;
    for (int i = 0; i < accented.size(); ++i) {
        pairs.append({accented.at(i), plain.at(i)});
        if (accented.at(i).toUpper() != accented.at(i))
            pairs.append({accented.at(i).toUpper(), plain.at(i)});
    }
    // Each level passes the text on (cN) and folds its copy (fN) a little further; the last
    // one takes the folded copy only for text with other than plain ASCII. Every level names
    // each column once, so the nested selects flatten into one expression per column.
    constexpr int perLevel = 12;
    QString rows = first;
    for (int start = 0; start < pairs.size(); start += perLevel) {
        QStringList values{QStringLiteral("R")};
        for (int c = 0; c < columnCount; ++c) {
            QString expression =
                start == 0 ? QStringLiteral("c%1").arg(c) : QStringLiteral("f%1").arg(c);
            for (int i = start; i < qMin(start + perLevel, int(pairs.size())); ++i)
                expression = QStringLiteral("replace(%1, '%2', '%3')")
                                 .arg(expression, pairs.at(i).first, pairs.at(i).second);
            values << QStringLiteral("c%1").arg(c)
                   << QStringLiteral("%1 AS f%2").arg(expression).arg(c);
        }
        rows = QStringLiteral("SELECT %1 FROM (%2)").arg(values.join(QLatin1String(", ")), rows);
    }
    QStringList values{QStringLiteral("R")};
    for (int c = 0; c < columnCount; ++c)
        values
            << QStringLiteral("CASE WHEN c%1 GLOB '*[^ -~]*' THEN f%1 ELSE c%1 END AS c%1").arg(c);
    rows = QStringLiteral("SELECT %1 FROM (%2)").arg(values.join(QLatin1String(", ")), rows);
    return rows;
}

} // namespace

const DbDialect &dialects::sqlite()
{
    static const SqliteDialect instance;
    return instance;
}
