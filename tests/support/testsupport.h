#pragma once

#include "dataset.h"
#include "errors.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Records every message instead of showing a box, with the widget that had the focus at that
// moment, so tests can tell "focus first, then message" from "message first, then focus".
class RecordingPresenter : public MessagePresenter
{
public:
    struct Entry
    {
        Kind kind;
        QString text;
        QPointer<QWidget> focus;
        QString focusName; // objectName of the focus widget's control (or the widget itself)
    };

    RecordingPresenter();
    ~RecordingPresenter() override;
    void show(Kind kind, const QString &text) override;

    QList<Entry> entries;
    QStringList texts() const;
    void clear() { entries.clear(); }
};

// The directory of the source tree (PROJECT_SOURCE_ROOT set by ctest).
QString sourcePath(const QString &relative);
// The directory holding the module libraries and the host (MODULE_DIR set by ctest).
QString moduleDir();

// What a run of kmbhost as a separate process gave: its exit status (-1 when it did not finish
// in time and was killed, -2 when it crashed) and what it printed.
struct CliResult
{
    int status = -1;
    QString out;
    QString err;
};
class QProcess;
// Waits for a started process (30 s at most, then kills it) and collects its result.
CliResult finishProcess(QProcess &process);

// A fresh SQLite database in a temporary directory, opened as the application's data module.
class TempSqliteDb
{
public:
    // Creates the schema of db/schema.sql, unless withSchema is false.
    explicit TempSqliteDb(bool withSchema = true);
    ~TempSqliteDb();
    QString path() const { return m_dir.filePath(QStringLiteral("test.db")); }
    void exec(const QString &sql);
    // Runs each statement of an SQL file (statements end with ';' at the end of a line).
    void execFile(const QString &path);
    TdtmDBGeral *dtm() const { return m_dtm.get(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TdtmDBGeral> m_dtm;
};

// The throwaway PostgreSQL server of the test command (PGTEST_HOST, PGTEST_PORT, PGTEST_DB,
// PGTEST_USER). Tests call it first and skip without a server, unless REQUIRE_PG is set, in
// which case a missing server fails the test.
struct PgServer
{
    static bool available();
    static TdtmDBGeral::Settings settings();
    // Creates a fresh database on the server for one test and returns its settings.
    static TdtmDBGeral::Settings freshDatabase(const QString &name);
};

#define REQUIRE_PG_OR_SKIP()                                                                       \
    do {                                                                                           \
        if (!PgServer::available()) {                                                              \
            if (qEnvironmentVariableIsSet("REQUIRE_PG"))                                           \
                QFAIL("PostgreSQL test server not available");                                     \
            QSKIP("no PostgreSQL test server");                                                    \
        }                                                                                          \
    } while (0)

// The throwaway Firebird server of the test command (FBTEST_HOST, FBTEST_PORT, FBTEST_DB,
// FBTEST_USER, FBTEST_PASSWORD), used like PgServer; REQUIRE_FB makes a missing server a failure.
struct FbServer
{
    static bool available();
    static TdtmDBGeral::Settings settings();
    // Creates a new empty database on the server (beside FBTEST_DB) and returns its settings.
    static TdtmDBGeral::Settings freshDatabase(const QString &name);
    // A new database with the schema and the demo data (or the schema alone), made by dbgen.
    static TdtmDBGeral::Settings demoDatabase(const QString &name, bool withRows = true);
};

#define REQUIRE_FB_OR_SKIP()                                                                       \
    do {                                                                                           \
        if (!FbServer::available()) {                                                              \
            if (qEnvironmentVariableIsSet("REQUIRE_FB"))                                           \
                QFAIL("Firebird test server not available");                                       \
            QSKIP("no Firebird test server");                                                      \
        }                                                                                          \
    } while (0)

// Rows of the large tables built on the fly: a million, unless KMB_LARGE_ROWS says otherwise
// (the sanitizer configuration, where every instrumented row costs several times more).
int largeTableRows();

// Runs SQL statements (split as execFile does) on a connection.
void execSqlStatements(QSqlDatabase db, const QString &sql);

// Statements other sessions are running now on the server of the connection, from the server's
// own view (PostgreSQL pg_stat_activity, Firebird MON$STATEMENTS); -1 where there is no
// server (SQLite).
int runningStatementsOfOthers(const QSqlDatabase &monitor);

// Writes a host configuration (INI) at path: the given keys ("Database/Driver", ...), the
// project's report definitions and an application server nobody listens on. Returns path.
QString writeHostConfig(const QString &path, const QList<QPair<QString, QVariant>> &keys = {});

// A second session on the same PostgreSQL database holding an exclusive lock on a table until
// release() or its end: every other session's statement on that table waits.
class TableLock
{
public:
    TableLock(const QSqlDatabase &db, const QString &table);
    ~TableLock();
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;
    // Empty once the lock is held, else the database's message.
    QString error() const { return m_error; }
    void release();

private:
    QString m_name;
    QString m_error;
};

// Watches the window's thread while a statement runs elsewhere: a timer on that thread counts
// its ticks and repaints a shown widget, counting the paints; once a progress dialog shows,
// onDialog runs (with the dialog's text) and then the dialog's "Cancelar" is clicked.
class WaitWatcher : public QObject
{
public:
    explicit WaitWatcher(std::function<void(const QString &)> onDialog = {});
    ~WaitWatcher() override;
    int ticks = 0;
    int paints = 0;
    QString dialogText; // empty while no dialog showed
    // Empty when the window's thread ran and painted while it waited, else what it missed. A
    // frozen thread ticks not at all; a loaded machine fires the 30 ms timer less often.
    QString frozen() const;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tick();
    std::function<void(const QString &)> m_onDialog;
    std::unique_ptr<QWidget> m_window;
    QTimer *m_timer;
    bool m_clicked = false;
};
