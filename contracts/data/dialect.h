#pragma once

#include "data_global.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// What differs between the databases the application runs on, in one place per database
// (dialects/sqlite.cpp, dialects/postgresql.cpp, dialects/firebird.cpp). Nothing else in the
// code compares driver names: it asks the dialect of its connection.
class DATA_EXPORT DbDialect
{
public:
    virtual ~DbDialect();

    // The Qt SQL driver (QSQLITE, QPSQL, QIBASE) and a name for messages.
    virtual QString driver() const = 0;
    virtual QString displayName() const = 0;
    // True when the database is a file on this machine (no server): the name is a path, a
    // missing file is an error before opening, and an open connection cannot be lost.
    virtual bool isFileDatabase(const QString &host) const = 0;
    // False when a second connection to the same name would not see the same data (an
    // in-memory database), so every statement must run on the one connection.
    virtual bool sharedBetweenConnections(const QString &database) const
    {
        Q_UNUSED(database);
        return true;
    }

    // Connect options: the given ones plus this database's defaults (a server that does not
    // answer, a locked file) unless the given ones set them.
    virtual QString connectOptions(const QString &given) const = 0;
    // Run once on every new connection (functions the SQL of the application needs).
    virtual void prepareConnection(const QSqlDatabase &db) const;

    // A cheap statement that tells whether a server connection still works.
    virtual QString probeStatement() const { return QStringLiteral("SELECT 1"); }

    // A statement reading its first `limit` rows in the given order.
    virtual QString limitRows(const QString &select, const QString &orderBy, int limit) const;
    // Rows after a row in the order of several key columns (keyset paging); placeholders hold
    // the values of the last row read, one per key. Descending: the rows before it.
    virtual QString keysetAfter(const QStringList &keys, const QStringList &placeholders,
                                bool descending) const;
    // An expression as text, for matching and display.
    virtual QString textCast(const QString &expression) const = 0;
    // "expression contains the bound pattern", ignoring case and accents; the pattern is bound
    // from containsPattern(). '%', '_' and '\' typed by the user are literal, and a number
    // typed with its mask (a CNPJ "43.288.005/0001-74", a tree code "1.01") is searched for
    // by its digits, as the columns keep them.
    virtual QString containsMatch(const QString &expression, const QString &placeholder) const;
    virtual QVariant containsPattern(const QString &typed) const;

    // Statements that make containsMatch over these columns of a table fast on a large table
    // (run once the rows are loaded, again to rebuild); none where the database has no such
    // index. key: the table's unique key column.
    virtual QStringList searchIndexes(const QString &table, const QString &key,
                                      const QStringList &columns) const;

    // Where containsMatch cannot use an index itself (SQLite), the table's search index
    // answers a term first and containsMatch checks only the rows it names.
    // The statement listing that index's columns, the table bound to :qd_t: rows of a role
    // ('k' for the key column, 'c' for a searched column) and a name; empty when the dialect
    // has no such index.
    virtual QString searchIndexColumns() const { return {}; }
    // "key is the key of a row whose indexed columns may contain the bound term"; the term is
    // bound from indexedTerm(). A superset of the rows containsMatch finds.
    virtual QString indexedContains(const QString &table, const QString &key,
                                    const QString &placeholder) const;
    // The bound term for indexedContains; null when the index cannot answer it (too short).
    virtual QVariant indexedTerm(const QString &typed) const;

    // A calendar day bound as a parameter; a null date binds NULL of the date type.
    virtual QVariant dateValue(const QDate &date) const;
    // A date parameter in SQL, so a NULL bound for an open end has a type.
    virtual QString dateParameter(const QString &placeholder) const;
    // A parameter in SQL whose type the database cannot tell from its use (":P = ''" or
    // ":P IS NULL"), bound as text: as it stands, or cast where the database needs it.
    virtual QString textParameter(const QString &placeholder) const;

    // "expression is one of the keys of the bound pick-list string" (a JSON array of texts;
    // the empty text holds no key). The keys are bound, never written into the SQL text.
    virtual QString listMembership(const QString &expression, const QString &placeholder) const = 0;
    // The value bound for listMembership's placeholder, from the pick-list string.
    virtual QVariant listValue(const QString &pickList) const;

    // The accented lower-case letters an index's fold written in SQL replaces, and the plain
    // letter of each (what foldForSearch gives for them).
    static QString accentedLetters();
    static QString plainLetters();

    // A text in the form searches compare: lower case, without accents.
    static QString foldForSearch(const QString &text);
    // What a typed term searches for: folded, and a number typed with dots, slashes and dashes
    // reduced to its digits.
    static QString searchTerm(const QString &typed);

    // Asks the server to stop the statement running on a connection (SQLite: sqlite3_interrupt
    // on its handle; PostgreSQL: the protocol's cancel request; Firebird: fb_cancel_operation).
    // Made on the connection's own thread while it is open, called from any thread; false when
    // the request could not be sent. The statement then fails with the database's error.
    using Canceller = std::function<bool()>;
    virtual Canceller canceller(const QSqlDatabase &db) const = 0;

protected:
    // A function of a database client library the process has already loaded; nullptr else.
    static void *clientFunction(const char *library, const char *name);
    // The driver's handle of an open connection (sqlite3*, PGconn*, the Firebird attachment).
    static QVariant nativeHandle(const QSqlDatabase &db);

public:
    // The dialect of a driver; nullptr for a driver the application does not support.
    static const DbDialect *forDriver(const QString &driver);
    // The dialect of an open connection; EDatabaseError for an unsupported driver.
    static const DbDialect &of(const QSqlDatabase &db);
    // The drivers with a dialect, for messages ("QSQLITE, QPSQL ou QIBASE").
    static QStringList supportedDrivers();
};

namespace dialects {
const DbDialect &sqlite();
const DbDialect &postgresql();
const DbDialect &firebird();
} // namespace dialects
