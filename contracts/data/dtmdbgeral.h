#pragma once

#include "data_global.h"
#include "statementrunner.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QVariant>

#include <functional>
#include <memory>

class DbDialect;
class SqlRow;

// Connection objects of the shared data module; every query is bound to them by name.
class DATA_EXPORT TConnectionObject : public QObject
{
    Q_OBJECT
public:
    TConnectionObject(const QString &name, QObject *parent);
};

// The shared data module: opens the application's database at start and hands its connection
// to the queries. Reopens a lost connection on the next use. With statements off the thread
// (the host's windows), pick-list pages, searches and reports run on a thread of the module
// with a second connection of its own, so a slow or blocked statement never freezes a window
// and can be cancelled.
class DATA_EXPORT TdtmDBGeral : public QObject, public StatementRunner
{
    Q_OBJECT
public:
    struct Settings
    {
        QString driver = QStringLiteral("QSQLITE");
        QString database;
        QString host;
        int port = 0;
        QString user;
        QString password;
        QString options;
        // The longest a statement of select() may take (the screen's lookups and pick-list
        // pages, run while the screen waits) before it is cancelled with a message; 0: no limit.
        int statementTimeoutMs = 0;
    };

    explicit TdtmDBGeral(QObject *parent = nullptr);
    ~TdtmDBGeral() override;

    // Opens the database; false with lastError() when it cannot.
    bool open(const Settings &settings);
    void close();
    bool isOpen() const;
    QString lastError() const { return m_lastError; }
    const Settings &settings() const { return m_settings; }
    // The dialect of the configured driver; null until open() was given a supported one.
    const DbDialect *dialect() const { return m_dialect; }
    // The connection, reopened when it was lost; raises EDatabaseError when it cannot be opened.
    QSqlDatabase database();
    QString connectionName() const { return m_connectionName; }
    // "database (driver)" for messages: the file, or the database at host:port.
    QString description() const;

    using Bindings = QList<QPair<QString, QVariant>>;
    // Runs a forward-only statement with its bound values and hands every row to onRow, on the
    // calling thread. When the statement fails because the connection was lost since its last
    // use, the connection is reopened once and the statement run again. Raises EDatabaseError
    // naming the driver, the database and the driver's error. Off the thread, the window waits
    // with the busy cursor and, after half a second, a dialog whose "Cancelar" stops the
    // statement on the server and ends the action with the silent abort.
    void select(const QString &sql, const Bindings &bindings,
                const std::function<void(const SqlRow &)> &onRow);

    // While one lives, select() runs its statements here even with statements off the thread:
    // the screen's checks on leaving a control, which must keep the order of its events (no
    // dialog may take the focus in the middle of them). They have the statement time limit.
    class DATA_EXPORT StatementsHere
    {
    public:
        StatementsHere();
        ~StatementsHere();
        StatementsHere(const StatementsHere &) = delete;
        StatementsHere &operator=(const StatementsHere &) = delete;
        static bool active();
    };

    // Runs reports, pick-list pages and searches on the module's own thread from now on (the
    // host's windows); off by default (command line, tools, tests). An in-memory database is
    // never shared between connections, so its statements always run here.
    void setStatementsOffThread(bool enabled);
    // StatementRunner: the job on the module's thread with its connection, or here with
    // database() when statements are not off the thread.
    bool run(const Job &job, BackgroundWait *wait) override;
    bool runsElsewhere() const override;
    Ticket start(Job job) override;
    bool finish(const Ticket &ticket, BackgroundWait *wait) override;
    // Closes and opens the connection again; false with lastError() when it cannot.
    bool reopen();
    // The connection after a cheap probe, reopened when the server ended the session, for
    // statements run outside select() (the report's query). Raises like database().
    QSqlDatabase liveDatabase();

    // Asks the server to stop the statement the module's connections are running now, from any
    // thread (a watchdog, a signal); the statement then fails with EDatabaseError. False when
    // no connection is open or the database gives no way.
    bool cancelRunningStatement();

    TConnectionObject *adcGeral;
    TConnectionObject *dtbGeral;
    TConnectionObject *ibtGeral;

private:
    class StatementThread;
    bool openConnection();
    bool connectionAlive();
    QString failureText(const QString &driverError) const;
    Settings m_settings;
    const DbDialect *m_dialect = nullptr;
    QMutex m_cancelLock;
    std::function<bool()> m_canceller; // of the open connection, made on its own thread
    QString m_connectionName;
    QString m_lastError;
    bool m_offThread = false;
    std::unique_ptr<StatementThread> m_thread; // made on the first statement run off the thread
};

// The application's data module; null until the host created one.
DATA_EXPORT TdtmDBGeral *dtmDBGeral();
DATA_EXPORT void setDtmDBGeral(TdtmDBGeral *module);
