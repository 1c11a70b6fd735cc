/*
 * Keeps one named Qt SQL connection per module, set up from Settings through the driver's
 * DbDialect, and can run statements on a StatementThread with a second connection of its own. Jobs
 * go to that thread through start(), and finish() waits for them, first by spinning briefly and
 * then by polling, sending the dialect's cancel when the BackgroundWait gives up. select() runs a
 * forward-only statement on one connection or the other, under a StatementDeadline that cancels it
 * on timeout, and runs it once more when the connection turns out to be lost. Shared state is the
 * global module pointer, the serial behind connection names, and the StatementsHere nesting
 * counter. open() must come before database() or select(), and close() ends the statement thread
 * before it closes the main connection.
 */
#include "dtmdbgeral.h"

#include "backgroundwait.h"
#include "dialect.h"
#include "errors.h"
#include "sqlrow.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Prefers the database's own text, then the driver's, then a translated "unknown error", so the
// result is never empty.
QString sqlErrorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QCoreApplication::translate("TdtmDBGeral", "erro desconhecido");
    return text;
}

// Cancels the connection's running statement once a time has passed, from a thread of its own;
// gone with the statement.
class StatementDeadline
{
public:
    // With ms <= 0 no thread starts and fired() stays false. Otherwise the thread waits up to ms
    // for m_over; when the wait times out with m_over still false it marks fired and cancels dtm's
    // running statements. The lambda captures this, so the object must stay in place until its
    // destructor has joined.
    StatementDeadline(TdtmDBGeral *dtm, int ms)
    {
        if (ms <= 0)
            return;
        m_thread = std::thread([this, dtm, ms] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_over; })) {
                m_fired = true;
                dtm->cancelRunningStatement();
            }
        });
    }
    // m_over is set under the mutex before notifying, so the wait predicate sees it even when the
    // notify comes before the thread starts waiting. The join keeps the timer from outliving the
    // statement's scope.
    ~StatementDeadline()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_over = true;
        }
        m_done.notify_one();
        m_thread.join();
    }
    // Read under the mutex because the timer thread writes m_fired.
    bool fired()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    bool m_fired = false;
    std::thread m_thread;
};

// Makes (or sets up again) a connection of the given name with the module's settings; false
// with the error when the driver is missing.
bool configureConnection(const QString &name, const TdtmDBGeral::Settings &settings,
                         const DbDialect &dialect, QString *error)
{
    // An existing connection of that name is reused without being opened. Otherwise one is added
    // with the settings' driver; isValid() is false when that driver cannot be loaded.
    QSqlDatabase db = QSqlDatabase::contains(name)
                          ? QSqlDatabase::database(name, false)
                          : QSqlDatabase::addDatabase(settings.driver, name);
    if (!db.isValid()) {
        *error = QCoreApplication::translate("TdtmDBGeral", "o driver %1 não está disponível")
                     .arg(settings.driver);
        return false;
    }
    db.setDatabaseName(settings.database);
    // An empty host, user or password and a port of 0 or less leave the driver's defaults in
    // place.
    if (!settings.host.isEmpty())
        db.setHostName(settings.host);
    if (settings.port > 0)
        db.setPort(settings.port);
    if (!settings.user.isEmpty())
        db.setUserName(settings.user);
    if (!settings.password.isEmpty())
        db.setPassword(settings.password);
    // Each database's defaults: a server that does not answer, a locked file.
    db.setConnectOptions(dialect.connectOptions(settings.options));
    return true;
}

// Opens a connection of the given name with the module's settings; false with the error.
bool openNamed(const QString &name, const TdtmDBGeral::Settings &settings, const DbDialect &dialect,
               QString *error)
{
    // The handle is fetched again with open=false so db.open() reports its own error, and
    // prepareConnection runs only on a connection that did open.
    if (!configureConnection(name, settings, dialect, error))
        return false;
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.open()) {
        *error = sqlErrorText(db.lastError());
        return false;
    }
    dialect.prepareConnection(db);
    return true;
}

} // namespace

StatementRunner::~StatementRunner() = default;

// Runs the job right away on the calling thread through the virtual run() with no wait. For
// TdtmDBGeral this means job(database()), because start() only comes here when runsElsewhere() is
// false. A thrown exception is kept in the ticket, and done is released either way, so finish()
// never blocks.
StatementRunner::Ticket StatementRunner::start(Job job)
{
    auto ticket = std::make_shared<Pending>();
    try {
        run(job, nullptr);
    } catch (...) {
        ticket->failure = std::current_exception();
    }
    ticket->done.release();
    return ticket;
}

// acquire() returns at once because start() already released the semaphore. The job's stored
// failure is rethrown here instead of in start().
bool StatementRunner::finish(const Ticket &ticket, BackgroundWait *)
{
    ticket->done.acquire();
    if (ticket->failure)
        std::rethrow_exception(ticket->failure);
    return true;
}

// The module's second connection and the thread it belongs to (a Qt SQL connection is used
// only on the thread that opened it). Jobs run one after the other, in the order given.
class TdtmDBGeral::StatementThread : public QThread
{
public:
    // Settings are copied but the dialect is only referenced, so the dialect must outlive the
    // thread. The thread does not start until the first post().
    StatementThread(const TdtmDBGeral::Settings &settings, const DbDialect &dialect,
                    const QString &name, const QString &description)
        : m_settings(settings)
        , m_dialect(dialect)
        , m_name(name)
        , m_description(description)
    {
        setObjectName(name);
    }
    // run() leaves its loop only once the queue is empty, so jobs already posted still run before
    // wait() returns. A thread that never started returns from wait() at once.
    ~StatementThread() override
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        wait();
    }

    // The first post starts the thread. A running thread is woken by the notify, which is sent
    // after the job is queued under the lock.
    void post(std::function<void()> job)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
        if (!isRunning())
            start();
    }

    // False until connection() has opened a connection on the thread, after closeConnection(), or
    // when the dialect's canceller reports failure. It is called from other threads, hence the
    // separate mutex.
    bool cancel()
    {
        const std::lock_guard<std::mutex> lock(m_cancelMutex);
        return m_canceller && m_canceller();
    }

    // The statement thread whose job runs now; null on any other thread.
    static StatementThread *current() { return s_current; }

    // On the thread: the connection, opened on first use and again after it was lost.
    QSqlDatabase connection()
    {
        // An open connection is returned as it is. A missing or closed one is opened again with
        // openNamed(), and a failure raises EDatabaseError naming the database. Each successful
        // open installs a fresh canceller under m_cancelMutex, because cancel() reads it from
        // other threads.
        if (QSqlDatabase::contains(m_name)) {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                return db;
        }
        QString error;
        if (!openNamed(m_name, m_settings, m_dialect, &error))
            throw EDatabaseError(
                QCoreApplication::translate("TdtmDBGeral",
                                            "Não foi possível conectar ao banco de dados %1: %2")
                    .arg(m_description, error));
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        const std::lock_guard<std::mutex> lock(m_cancelMutex);
        m_canceller = m_dialect.canceller(db);
        return db;
    }
    // On the thread: false when the connection no longer reaches its server.
    bool alive()
    {
        // Same test as TdtmDBGeral::connectionAlive(): closed or unregistered means dead, a file
        // database counts as alive while open, and a server database must answer the dialect's
        // probe.
        if (!QSqlDatabase::contains(m_name))
            return false;
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (!db.isOpen())
            return false;
        if (m_dialect.isFileDatabase(m_settings.host))
            return true;
        QSqlQuery probe(db);
        return probe.exec(m_dialect.probeStatement());
    }
    // The canceller is dropped before the close, so a cancel from another thread cannot reach a
    // closed connection. The registration stays so that connection() can reopen it under the same
    // name.
    void closeConnection()
    {
        {
            const std::lock_guard<std::mutex> lock(m_cancelMutex);
            m_canceller = nullptr;
        }
        if (QSqlDatabase::contains(m_name))
            QSqlDatabase::database(m_name, false).close();
    }

protected:
    // s_current is thread_local and set before any job runs, so jobs can find their thread through
    // current().
    void run() override
    {
        s_current = this;
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // The loop breaks only when the queue is empty, even after stopping was requested,
                // which drains the remaining jobs.
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
        // The connection is closed and removed on this thread, the one that opened it.
        closeConnection();
        if (QSqlDatabase::contains(m_name))
            QSqlDatabase::removeDatabase(m_name);
    }

private:
    // A copy taken when the thread is made. open() goes through close(), which destroys the
    // thread, so new settings always get a new thread.
    const TdtmDBGeral::Settings m_settings;
    const DbDialect &m_dialect;
    const QString m_name;
    const QString m_description;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::mutex m_cancelMutex;
    DbDialect::Canceller m_canceller;
    static thread_local StatementThread *s_current;
};

thread_local TdtmDBGeral::StatementThread *TdtmDBGeral::StatementThread::s_current = nullptr;

TConnectionObject::TConnectionObject(const QString &name, QObject *parent)
    : QObject(parent)
{
    setObjectName(name);
}

namespace {
// QPointer turns null by itself when the module is destroyed, so dtmDBGeral() never returns a
// dangling pointer.
QPointer<TdtmDBGeral> g_dtmDBGeral;
// Keeps connection names unique: the first module gets "dtmDBGeral-0" and the next "dtmDBGeral-1".
QAtomicInt g_connectionSerial;
} // namespace

TdtmDBGeral *dtmDBGeral()
{
    return g_dtmDBGeral.data();
}

void setDtmDBGeral(TdtmDBGeral *module)
{
    g_dtmDBGeral = module;
}

// The three connection objects are children of the module and are deleted with it.
TdtmDBGeral::TdtmDBGeral(QObject *parent)
    : QObject(parent)
    , adcGeral(new TConnectionObject(QStringLiteral("adcGeral"), this))
    , dtbGeral(new TConnectionObject(QStringLiteral("dtbGeral"), this))
    , ibtGeral(new TConnectionObject(QStringLiteral("ibtGeral"), this))
    , m_connectionName(
          QStringLiteral("dtmDBGeral-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1)))
{
    setObjectName(QStringLiteral("dtmDBGeral"));
}

TdtmDBGeral::~TdtmDBGeral()
{
    // The global is cleared only when it points to this module, so another module set later is
    // left alone.
    if (g_dtmDBGeral == this)
        g_dtmDBGeral = nullptr;
    close();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

bool TdtmDBGeral::open(const Settings &settings)
{
    // The previous registration is removed as well as closed. Otherwise configureConnection()
    // would reuse it, keeping the old driver.
    close();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_settings = settings;
    m_dialect = DbDialect::forDriver(settings.driver);
    // An unsupported driver leaves m_dialect null and no connection registered, and the message
    // lists the supported drivers joined by ", ".
    if (!m_dialect) {
        m_lastError =
            QCoreApplication::translate("TdtmDBGeral", "o driver %1 não é suportado (use %2)")
                .arg(settings.driver, DbDialect::supportedDrivers().join(QLatin1String(", ")));
        return false;
    }
    if (!configureConnection(m_connectionName, settings, *m_dialect, &m_lastError))
        return false;
    return openConnection();
}

bool TdtmDBGeral::openConnection()
{
    // Used by open(), reopen() and database(). It assumes configureConnection() has already
    // registered the name.
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid()) {
        m_lastError = QCoreApplication::translate("TdtmDBGeral", "o driver %1 não está disponível")
                          .arg(m_settings.driver);
        return false;
    }
    if (!db.open()) {
        m_lastError = sqlErrorText(db.lastError());
        return false;
    }
    m_dialect->prepareConnection(db);
    {
        const QMutexLocker lock(&m_cancelLock);
        // The canceller is made from the newly opened connection and stored under m_cancelLock,
        // because cancelRunningStatement() may read it from any thread.
        m_canceller = m_dialect->canceller(db);
    }
    m_lastError.clear();
    return true;
}

bool TdtmDBGeral::cancelRunningStatement()
{
    bool sent = false;
    {
        const QMutexLocker lock(&m_cancelLock);
        // Both connections are asked. m_thread->cancel() is evaluated before "|| sent", so the
        // thread's connection is cancelled even when the main one already was. The lock also keeps
        // start() from creating m_thread meanwhile.
        sent = m_canceller && m_canceller();
        if (m_thread)
            sent = m_thread->cancel() || sent;
    }
    return sent;
}

// Disabling destroys the thread at once, after its queued jobs have run.
void TdtmDBGeral::setStatementsOffThread(bool enabled)
{
    m_offThread = enabled;
    if (!enabled)
        m_thread.reset();
}

bool TdtmDBGeral::runsElsewhere() const
{
    // Off the thread only when enabled, when a dialect is set, when the database can be shared
    // between connections, and when the caller is on the module's own thread. Calls from any other
    // thread run directly on database().
    return m_offThread && m_dialect && m_dialect->sharedBetweenConnections(m_settings.database) &&
           QThread::currentThread() == thread();
}

bool TdtmDBGeral::run(const Job &job, BackgroundWait *wait)
{
    if (!runsElsewhere()) {
        job(database());
        return true;
    }
    // The job may hold references into the caller's frame: finish() waits for its end.
    return finish(start(job), wait);
}

StatementRunner::Ticket TdtmDBGeral::start(Job job)
{
    if (!runsElsewhere())
        return StatementRunner::start(std::move(job));
    // database() throws the "not configured" error before a thread is made for nothing.
    if (!QSqlDatabase::contains(m_connectionName))
        database(); // raises the message of a module that was never configured
    StatementThread *thread = nullptr;
    {
        const QMutexLocker lock(&m_cancelLock);
        // The thread is made lazily under m_cancelLock, named after the connection, e.g.
        // "dtmDBGeral-0-thread".
        if (!m_thread)
            m_thread = std::make_unique<StatementThread>(
                m_settings, *m_dialect, m_connectionName + QLatin1String("-thread"), description());
        thread = m_thread.get();
    }
    auto ticket = std::make_shared<Pending>();
    // The wrapper catches everything, including a failed connection() open, and always releases
    // done, so finish() always returns.
    thread->post([thread, job = std::move(job), ticket] {
        try {
            job(thread->connection());
        } catch (...) {
            ticket->failure = std::current_exception();
        }
        ticket->done.release();
    });
    return ticket;
}

bool TdtmDBGeral::finish(const Ticket &ticket, BackgroundWait *wait)
{
    StatementThread *thread = m_thread.get();
    // With no thread every ticket came from the synchronous start() and is already done.
    if (!thread)
        return StatementRunner::finish(ticket, wait);
    // A short statement (a page of a list) ends within a fraction of a millisecond: asking
    // again for that long spares this thread being put to sleep and woken up.
    QElapsedTimer spin;
    spin.start();
    bool done = false;
    // Spins for at most 300000 ns (0.3 ms), yielding, before moving to timed waits.
    while (!(done = ticket->done.tryAcquire()) && spin.nsecsElapsed() < 300000)
        std::this_thread::yield();
    // Whatever happens here, the job is waited for until it ended.
    bool stopped = false;
    std::exception_ptr waitFailure;
    // Each 20 ms timeout asks the BackgroundWait whether to go on. If it says no, or throws, a
    // cancel is sent and the loop keeps waiting, because the job may hold references into the
    // caller's frame.
    while (!done && !ticket->done.tryAcquire(1, 20)) {
        if (stopped) {
            // Again until it ends: a cancel sent before the statement started is lost.
            thread->cancel();
            continue;
        }
        bool goOn = true;
        if (wait) {
            try {
                goOn = wait->keepWaiting();
            } catch (...) {
                waitFailure = std::current_exception();
                goOn = false;
            }
        }
        if (!goOn) {
            stopped = true;
            thread->cancel();
        }
    }
    // A failure of the wait takes precedence over the job's own failure, and a stop returns false
    // even if the job also failed.
    if (waitFailure)
        std::rethrow_exception(waitFailure);
    if (stopped)
        return false;
    if (ticket->failure)
        std::rethrow_exception(ticket->failure);
    return true;
}

void TdtmDBGeral::close()
{
    // The thread is reset first. Its destructor runs the remaining jobs and closes its connection
    // on its own thread.
    m_thread.reset(); // ends its jobs' connection on its own thread
    {
        const QMutexLocker lock(&m_cancelLock);
        // The canceller is cleared before the close, so a concurrent cancel never targets a closed
        // connection. The registration stays for openConnection().
        m_canceller = nullptr;
    }
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::database(m_connectionName, false).close();
}

bool TdtmDBGeral::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

bool TdtmDBGeral::reopen()
{
    // Because close() destroys the statement thread, the next start() makes a new one with a new
    // connection.
    close();
    return openConnection();
}

QString TdtmDBGeral::description() const
{
    QString where;
    // For example, no host gives "\"app.db\" (driver QSQLITE)", and host h with port 5432 gives
    // "\"sales\" em h:5432 (driver ...)". A file database ignores any host.
    if (m_settings.host.isEmpty() || (m_dialect && m_dialect->isFileDatabase(m_settings.host))) {
        where = QStringLiteral("\"%1\"").arg(m_settings.database);
    } else {
        where = QStringLiteral("\"%1\" em %2").arg(m_settings.database, m_settings.host);
        if (m_settings.port > 0)
            where += QStringLiteral(":%1").arg(m_settings.port);
    }
    return QStringLiteral("%1 (driver %2)").arg(where, m_settings.driver);
}

QString TdtmDBGeral::failureText(const QString &driverError) const
{
    return QCoreApplication::translate("TdtmDBGeral", "Erro no banco de dados %1: %2")
        .arg(description(), driverError);
}

QSqlDatabase TdtmDBGeral::database()
{
    // Registration exists only after open() passed the dialect and driver checks.
    if (!QSqlDatabase::contains(m_connectionName))
        throw EDatabaseError(QCoreApplication::translate(
            "TdtmDBGeral", "O banco de dados da aplicação não foi configurado."));
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // A closed connection is opened lazily. This does not probe, so a connection whose server
    // ended the session is only caught by liveDatabase() or by select()'s retry.
    if (!db.isOpen() && !openConnection())
        throw EDatabaseError(
            QCoreApplication::translate("TdtmDBGeral",
                                        "Não foi possível conectar ao banco de dados %1: %2")
                .arg(description(), m_lastError));
    return db;
}

QSqlDatabase TdtmDBGeral::liveDatabase()
{
    // reopen() runs only when the probe fails, and database() then returns the open handle.
    if (!connectionAlive() && !reopen())
        throw EDatabaseError(
            QCoreApplication::translate("TdtmDBGeral",
                                        "Não foi possível conectar ao banco de dados %1: %2")
                .arg(description(), m_lastError));
    return database();
}

bool TdtmDBGeral::connectionAlive()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen())
        return false;
    // m_dialect is non-null here: the name is registered only after open() set a supported
    // dialect.
    if (m_dialect->isFileDatabase(m_settings.host))
        return true; // a file connection is not lost while it is open
    QSqlQuery probe(db);
    return probe.exec(m_dialect->probeStatement());
}

namespace {

// One statement with its bound values, every row to onRow, the deadline's cancel told apart.
// False with the error when it failed.
bool readStatement(const QSqlDatabase &db, const QString &sql,
                   const TdtmDBGeral::Bindings &bindings,
                   const std::function<void(const QSqlQuery &)> &onRow, bool *delivered,
                   QSqlError *error)
{
    // Forward-only because every row is read once. A failed prepare or exec falls through to the
    // error. An error reported after some rows still returns false, with delivered already true.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.prepare(sql)) {
        for (const auto &binding : bindings)
            query.bindValue(binding.first, binding.second);
        if (query.exec()) {
            while (query.next()) {
                *delivered = true;
                onRow(query);
            }
            if (!query.lastError().isValid())
                return true;
        }
    }
    *error = query.lastError();
    return false;
}

} // namespace

namespace {
int g_statementsHere = 0; // nesting of StatementsHere, on the window's thread only
} // namespace

// Nested instances stack: select() stays on this thread until the last one is destroyed.
TdtmDBGeral::StatementsHere::StatementsHere()
{
    ++g_statementsHere;
}

TdtmDBGeral::StatementsHere::~StatementsHere()
{
    --g_statementsHere;
}

bool TdtmDBGeral::StatementsHere::active()
{
    return g_statementsHere > 0;
}

void TdtmDBGeral::select(const QString &sql, const Bindings &bindings,
                         const std::function<void(const SqlRow &)> &onRow)
{
    // Decided once per call, so both attempts run on the same connection.
    const bool elsewhere = !StatementsHere::active() && runsElsewhere();
    // Off the thread the rows are copied out and handed over once the statement ended.
    QSqlRecord record;
    QList<QVariantList> rows;
    // On this connection each row goes straight to onRow. Off the thread, values are copied using
    // the first row's record for the column count, and onRow runs later on the calling thread.
    const auto take = [&](const QSqlQuery &query) {
        if (!elsewhere) {
            onRow(QuerySqlRow(query));
            return;
        }
        if (rows.isEmpty())
            record = query.record();
        rows << rowValues(query, record.count());
    };
    // At most two attempts: the loop continues only from the first attempt when the connection was
    // lost.
    for (int attempt = 0;; ++attempt) {
        QSqlError error;
        bool delivered = false;
        bool deadlineFired = false;
        bool lost = false;
        // The deadline lives only for readStatement(). A failure counts as lost only when the
        // deadline did not fire, no row was delivered, and the probe fails.
        const auto attemptOn = [&](const QSqlDatabase &db, const std::function<bool()> &alive) {
            StatementDeadline deadline(this, m_settings.statementTimeoutMs);
            if (readStatement(db, sql, bindings, take, &delivered, &error))
                return true;
            deadlineFired = deadline.fired();
            lost = !deadlineFired && !delivered && !alive();
            return false;
        };
        bool ok = false;
        if (elsewhere) {
            WindowWait wait(
                QCoreApplication::translate("TdtmDBGeral", "Consultando o banco de dados..."));
            // The lambda runs on the statement thread while finish() waits here with the
            // WindowWait.
            const bool finished = run(
                [&](const QSqlDatabase &db) {
                    StatementThread *thread = StatementThread::current();
                    ok = attemptOn(db, [thread] { return thread->alive(); });
                    // The thread's connection is closed but kept registered, so connection() opens
                    // it again on the second attempt.
                    if (lost)
                        thread->closeConnection(); // opened again by the next attempt
                },
                &wait);
            // False means the wait was cancelled and the statement was cancelled too; EAbort ends
            // the action without a message.
            if (!finished)
                throw EAbort{}; // the user cancelled: the action ends without a message
        } else {
            ok = attemptOn(database(), [this] { return connectionAlive(); });
        }
        // On this thread rows is empty, since take handed them out as they came.
        if (ok) {
            for (const QVariantList &values : std::as_const(rows))
                onRow(ValuesSqlRow(record, values));
            return;
        }
        // Drops any values copied from the failed attempt, so nothing is handed out twice.
        rows.clear();
        // The limit is shown in seconds, e.g. 2500 ms becomes 2.5.
        if (deadlineFired)
            throw EDatabaseError(
                QCoreApplication::translate(
                    "TdtmDBGeral", "A consulta ao banco de dados %1 foi cancelada: passou do tempo "
                                   "limite de %2 s (uma tabela pode estar bloqueada por outra "
                                   "sessão).")
                    .arg(description())
                    .arg(m_settings.statementTimeoutMs / 1000.0));
        // A failure of a connection that was lost since its last use: open it again and run
        // the statement once more. Rows already handed out are never handed out twice.
        if (attempt == 0 && lost) {
            // Off the thread the reopen happens inside the next job. Here reopen() must succeed,
            // or its error is reported.
            if (elsewhere || reopen())
                continue;
            throw EDatabaseError(
                QCoreApplication::translate("TdtmDBGeral",
                                            "A conexão com o banco de dados %1 foi perdida e "
                                            "não pôde ser restabelecida: %2")
                    .arg(description(), m_lastError));
        }
        // Any other failure, or a second failure after the retry, raises the driver's error.
        throw EDatabaseError(failureText(sqlErrorText(error)));
    }
}
