/*
 * Helpers for the tests: a message presenter that records messages instead of showing them, paths
 * to the source tree and the host, splitting and running SQL files, and throwaway SQLite,
 * PostgreSQL and Firebird databases. There are also child-process runs with a timeout, a second
 * session that locks a table, and a watcher that checks the window's thread keeps running during a
 * wait. RecordingPresenter and TempSqliteDb install themselves as the application's global
 * presenter and data module when built. On destruction they uninstall only if they are still the
 * installed one. Server databases are named from the test name and the process id, so test
 * executables running at the same time stay apart.
 */
#include "testsupport.h"

#include "dialect.h"
#include "tform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

// ---------------------------------------------------------------------------------------------
// Recording presenter

RecordingPresenter::RecordingPresenter()
{
    // The most recently constructed presenter is the one installed.
    setMessagePresenter(this);
}

RecordingPresenter::~RecordingPresenter()
{
    // Only uninstalls itself while it is still current, so destroying an older presenter leaves a
    // newer one in place.
    if (messagePresenter() == this)
        setMessagePresenter(nullptr);
}

void RecordingPresenter::show(Kind kind, const QString &text)
{
    Entry entry;
    entry.kind = kind;
    entry.text = text;
    // The focus is read at the moment the message is shown, which lets tests compare message order
    // with focus changes.
    QWidget *focus = QApplication::focusWidget();
    entry.focus = focus;
    // A composite control (a date edit) names the control, not its inner edit.
    if (TForm *form = TForm::formOf(focus)) {
        if (QWidget *control = form->controlOf(focus)) {
            entry.focusName = control->objectName();
            entries << entry;
            return;
        }
    }
    // Otherwise the nearest named ancestor (Qt's inner widgets are unnamed or "qt_...").
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) {
            entry.focusName = name;
            break;
        }
    }
    entries << entry;
}

QStringList RecordingPresenter::texts() const
{
    QStringList result;
    for (const Entry &e : entries)
        result << e.text;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Paths

QString sourcePath(const QString &relative)
{
    // PROJECT_SOURCE_ROOT takes precedence. Otherwise the code walks up to the first directory
    // holding db/schema.sql. If none holds it, root stays empty and the result is relative to the
    // working directory.
    QString root = qEnvironmentVariable("PROJECT_SOURCE_ROOT");
    if (root.isEmpty()) {
        // Run by hand: the source tree is an ancestor of the build directory's parent.
        QDir dir(QCoreApplication::applicationDirPath());
        // do-while, so the executable's own directory is checked before going up.
        do {
            if (QFile::exists(dir.filePath(QStringLiteral("db/schema.sql")))) {
                root = dir.path();
                break;
            }
        } while (dir.cdUp());
    }
    return QDir(root).filePath(relative);
}

QString moduleDir()
{
    const QString dir = qEnvironmentVariable("MODULE_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

// ---------------------------------------------------------------------------------------------
// SQL files

namespace {

// Statements end with ';' at the end of a line; lines that are only a comment are left out.
QStringList splitStatements(const QString &sql)
{
    // A statement ends at a line whose trimmed text ends with ';'. For example, "CREATE TABLE T ("
    // followed by "  A INT);" gives one statement without the semicolon. A ';' inside a line does
    // not split, a '--' after code stays in the statement, and text after the last ';' becomes a
    // final statement.
    QStringList statements;
    QString current;
    const QStringList lines = sql.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("--")))
            continue;
        // The raw line is kept, with its indentation; only the check above uses the trimmed copy.
        current += raw;
        current += QLatin1Char('\n');
        if (line.endsWith(QLatin1Char(';'))) {
            QString statement = current.trimmed();
            statement.chop(1);
            // A line holding only ';' chops down to nothing and adds no statement.
            if (!statement.trimmed().isEmpty())
                statements << statement;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

} // namespace

void execSqlStatements(QSqlDatabase db, const QString &sql)
{
    const QStringList statements = splitStatements(sql);
    // When the driver starts a transaction, all statements commit together or roll back at the
    // first failure. Without one, statements before the failure stay applied.
    const bool transaction = db.transaction();
    for (const QString &statement : statements) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            const QString error = query.lastError().text();
            // The failed query's result is released before the rollback.
            query.finish();
            if (transaction)
                db.rollback();
            throw EAppError(QStringLiteral("SQL falhou: %1\n%2").arg(error, statement));
        }
    }
    if (transaction && !db.commit())
        throw EAppError(QStringLiteral("COMMIT falhou: %1").arg(db.lastError().text()));
}

// ---------------------------------------------------------------------------------------------
// SQLite database of one test

TempSqliteDb::TempSqliteDb(bool withSchema)
    : m_dtm(std::make_unique<TdtmDBGeral>())
{
    // Checked first, since path() and the database file live inside the temporary directory.
    if (!m_dir.isValid())
        throw EAppError(QStringLiteral("diretório temporário indisponível"));
    TdtmDBGeral::Settings settings;
    settings.driver = QStringLiteral("QSQLITE");
    settings.database = path();
    if (!m_dtm->open(settings))
        throw EAppError(QStringLiteral("SQLite não abriu: %1").arg(m_dtm->lastError()));
    // Installed as the application's data module; the destructor clears it only if it is still
    // this one.
    setDtmDBGeral(m_dtm.get());
    if (withSchema)
        execFile(sourcePath(QStringLiteral("db/schema.sql")));
}

TempSqliteDb::~TempSqliteDb()
{
    if (dtmDBGeral() == m_dtm.get())
        setDtmDBGeral(nullptr);
}

void TempSqliteDb::exec(const QString &sql)
{
    // Runs the text as one statement, without splitting it.
    QSqlQuery query(m_dtm->database());
    if (!query.exec(sql))
        throw EAppError(QStringLiteral("SQL falhou: %1\n%2").arg(query.lastError().text(), sql));
}

void TempSqliteDb::execFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EAppError(QStringLiteral("arquivo SQL não encontrado: %1").arg(path));
    execSqlStatements(m_dtm->database(), QString::fromUtf8(file.readAll()));
}

// ---------------------------------------------------------------------------------------------
// PostgreSQL test server

bool PgServer::available()
{
    // Needs host and port. PGTEST_DB and PGTEST_USER default to postgres in settings().
    return !qEnvironmentVariable("PGTEST_HOST").isEmpty() &&
           !qEnvironmentVariable("PGTEST_PORT").isEmpty();
}

TdtmDBGeral::Settings PgServer::settings()
{
    TdtmDBGeral::Settings s;
    s.driver = QStringLiteral("QPSQL");
    s.host = qEnvironmentVariable("PGTEST_HOST");
    s.port = qEnvironmentVariable("PGTEST_PORT").toInt();
    s.database = qEnvironmentVariable("PGTEST_DB", QStringLiteral("postgres"));
    s.user = qEnvironmentVariable("PGTEST_USER", QStringLiteral("postgres"));
    s.password = qEnvironmentVariable("PGTEST_PASSWORD");
    return s;
}

TdtmDBGeral::Settings PgServer::freshDatabase(const QString &name)
{
    // A name of its own per process, so test executables running side by side never share
    // (or drop) each other's database.
    QString database = name.toLower();
    // For example, "Report-Test" in process 4242 becomes report_test_4242.
    database.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    database = QStringLiteral("%1_%2").arg(database).arg(QCoreApplication::applicationPid());

    TdtmDBGeral::Settings s = settings();
    // A UUID gives a connection name that is unique, so it cannot clash with an existing
    // connection.
    const QString connection = QStringLiteral("pg-maintenance-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(s.host);
        db.setPort(s.port);
        // Connects to the configured database (postgres by default) to drop and create the test
        // database from there.
        db.setDatabaseName(s.database);
        db.setUserName(s.user);
        if (!s.password.isEmpty())
            db.setPassword(s.password);
        QString error;
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            // Keeps the notice that DROP ... IF EXISTS gives for a missing database out of the
            // output. Its result is not checked.
            query.exec(QStringLiteral("SET client_min_messages TO warning"));
            // FORCE ends any sessions still connected to a leftover database of that name, so the
            // drop does not fail on them.
            if (!query.exec(
                    QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database)) ||
                !query.exec(QStringLiteral("CREATE DATABASE %1").arg(database)))
                error = query.lastError().text();
        }
        db.close();
        if (!error.isEmpty()) {
            // The handle is emptied before removeDatabase, so no QSqlDatabase copy of the
            // connection is still alive when it is removed.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            throw EAppError(
                QStringLiteral("banco de teste %1 não criado: %2").arg(database, error));
        }
    }
    QSqlDatabase::removeDatabase(connection);
    s.database = database;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Firebird test server

bool FbServer::available()
{
    return !qEnvironmentVariable("FBTEST_HOST").isEmpty() &&
           !qEnvironmentVariable("FBTEST_PORT").isEmpty() &&
           !qEnvironmentVariable("FBTEST_DB").isEmpty();
}

TdtmDBGeral::Settings FbServer::settings()
{
    TdtmDBGeral::Settings s;
    s.driver = QStringLiteral("QIBASE");
    s.host = qEnvironmentVariable("FBTEST_HOST");
    s.port = qEnvironmentVariable("FBTEST_PORT").toInt();
    s.database = qEnvironmentVariable("FBTEST_DB");
    s.user = qEnvironmentVariable("FBTEST_USER", QStringLiteral("SYSDBA"));
    s.password = qEnvironmentVariable("FBTEST_PASSWORD");
    return s;
}

TdtmDBGeral::Settings FbServer::freshDatabase(const QString &name)
{
    // Counts calls within the process. For example, "Orders" in process 4242 gives
    // orders_4242_1.fdb, then orders_4242_2.fdb, in FBTEST_DB's directory.
    static int serial = 0;
    TdtmDBGeral::Settings s = settings();
    QString file = name.toLower();
    file.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    s.database = QFileInfo(s.database)
                     .absoluteDir()
                     .filePath(QStringLiteral("%1_%2_%3.fdb")
                                   .arg(file)
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(++serial));
    // Removes any existing file at that path before the server creates the new database.
    QFile::remove(s.database);
    // Qt's driver cannot create a database: the server's own tool does.
    QProcess isql;
    // isql-fb reads the CREATE DATABASE statement from standard input; -q keeps it quiet.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
    isql.write(QStringLiteral("CREATE DATABASE '%1/%2:%3' USER '%4' PASSWORD '%5' PAGE_SIZE 16384 "
                              "DEFAULT CHARACTER SET UTF8;\n")
                   .arg(s.host)
                   .arg(s.port)
                   .arg(s.database, s.user, s.password)
                   .toUtf8());
    isql.closeWriteChannel();
    // Fails on a timeout of 30 s, a nonzero exit code or any text on standard error.
    if (!isql.waitForFinished(30000) || isql.exitCode() != 0 ||
        !isql.readAllStandardError().trimmed().isEmpty())
        throw EAppError(QStringLiteral("banco Firebird %1 não criado").arg(s.database));
    return s;
}

TdtmDBGeral::Settings FbServer::demoDatabase(const QString &name, bool withRows)
{
    const TdtmDBGeral::Settings s = freshDatabase(name);
    QProcess dbgen;
    dbgen.start(QCoreApplication::applicationDirPath() + QStringLiteral("/dbgen"),
                {QStringLiteral("--driver"), s.driver, QStringLiteral("--host"), s.host,
                 QStringLiteral("--port"), QString::number(s.port), QStringLiteral("--user"),
                 s.user, QStringLiteral("--password"), s.password, QStringLiteral("--database"),
                 s.database, withRows ? QStringLiteral("--demo") : QStringLiteral("--empty")});
    // dbgen gets 60 s. A crash, a timeout or a nonzero exit throws with dbgen's standard error.
    if (!dbgen.waitForFinished(60000) || dbgen.exitStatus() != QProcess::NormalExit ||
        dbgen.exitCode() != 0)
        throw EAppError(QStringLiteral("dbgen falhou no Firebird: %1")
                            .arg(QString::fromLocal8Bit(dbgen.readAllStandardError())));
    return s;
}

int largeTableRows()
{
    bool ok = false;
    const int rows = qEnvironmentVariableIntValue("KMB_LARGE_ROWS", &ok);
    // For example, KMB_LARGE_ROWS=5000 gives 5000, while unset, zero, negative or non-numeric
    // values give 1000000.
    return ok && rows > 0 ? rows : 1000000;
}

CliResult finishProcess(QProcess &process)
{
    CliResult r;
    // On timeout the process is killed and waited for. The status stays -1 and out stays empty.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        r.err = QStringLiteral("kmbhost did not finish");
        return r;
    }
    // Normal exits give the process's exit code; a crash gives -2.
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

int runningStatementsOfOthers(const QSqlDatabase &monitor)
{
    // Dialects are compared by address, since each dialect is a single shared object.
    const DbDialect &dialect = DbDialect::of(monitor);
    QString sql;
    // Both queries exclude the monitor's own session. PostgreSQL also counts only this database.
    if (&dialect == &dialects::postgresql())
        sql = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE state = 'active' "
                             "AND pid <> pg_backend_pid() AND datname = current_database()");
    else if (&dialect == &dialects::firebird())
        sql = QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                             "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    else
        return -1;
    QSqlQuery query(monitor);
    if (!query.exec(sql) || !query.next())
        throw EAppError(query.lastError().text());
    return query.value(0).toInt();
}

QString writeHostConfig(const QString &path, const QList<QPair<QString, QVariant>> &keys)
{
    QSettings ini(path, QSettings::IniFormat);
    for (const auto &[key, value] : keys)
        ini.setValue(key, value);
    // Written after the given keys, so these three always override same-named keys that were
    // passed in.
    ini.setValue(QStringLiteral("Reports/Directory"), sourcePath(QStringLiteral("reports")));
    ini.setValue(QStringLiteral("AppServer/Host"), QStringLiteral("127.0.0.1"));
    // Port 1, so any attempt to reach the application server fails.
    ini.setValue(QStringLiteral("AppServer/Port"), 1); // nobody listens
    return path;
}

TableLock::TableLock(const QSqlDatabase &db, const QString &table)
{
    static int made = 0;
    // A counter per process gives each lock its own connection name.
    m_name = QStringLiteral("tablelock-%1").arg(++made);
    // A clone of the connection opens as a separate session, so the lock is held apart from the
    // test's own connection.
    QSqlDatabase locker = QSqlDatabase::cloneDatabase(db, m_name);
    if (!locker.open() || !locker.transaction()) {
        m_error = locker.lastError().text();
        return;
    }
    QSqlQuery lock(locker);
    // The lock lasts until the transaction ends, which happens at the rollback in release().
    if (!lock.exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table)))
        m_error = lock.lastError().text();
}

TableLock::~TableLock()
{
    release();
}

void TableLock::release()
{
    // Safe to call twice: the name is cleared after the first release. Even when opening failed,
    // the cloned connection is still removed here.
    if (m_name.isEmpty())
        return;
    {
        // false: fetches the connection without opening it. The handle goes out of scope before
        // removeDatabase.
        QSqlDatabase locker = QSqlDatabase::database(m_name, false);
        if (locker.isOpen()) {
            locker.rollback();
            locker.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

QString WaitWatcher::frozen() const
{
    // The timer runs every 30 ms, so 5 ticks is roughly 150 ms of a running event loop. Two paints
    // show the window actually redrew, not just received updates.
    if (ticks < 5)
        return QStringLiteral("the window's thread did not run while it waited: %1 ticks")
            .arg(ticks);
    if (paints < 2)
        return QStringLiteral("the window did not repaint while it waited: %1 paints").arg(paints);
    return {};
}

WaitWatcher::WaitWatcher(std::function<void(const QString &)> onDialog)
    : m_onDialog(std::move(onDialog))
    , m_window(std::make_unique<QWidget>())
    , m_timer(new QTimer(this))
{
    m_window->resize(200, 100);
    m_window->installEventFilter(this);
    // Shown so that each update() in tick() produces paint events for the filter to count.
    m_window->show();
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer->start(30);
}

WaitWatcher::~WaitWatcher() = default;

bool WaitWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.get() && event->type() == QEvent::Paint)
        ++paints;
    return QObject::eventFilter(watched, event);
}

void WaitWatcher::tick()
{
    ++ticks;
    m_window->update();
    // Only the first progress dialog is handled; later ticks just count and repaint.
    if (m_clicked)
        return;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QProgressDialog *>(top);
        if (!dialog || !dialog->isVisible())
            continue;
        m_clicked = true;
        dialogText = dialog->labelText();
        if (m_onDialog)
            m_onDialog(dialogText);
        // Buttons are found by their text, so only a button labelled exactly "Cancelar" is
        // clicked.
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("Cancelar"))
                button->click();
        return;
    }
}
