#pragma once

#include "reportscore_global.h"
#include "reportsql.h"
#include "statementrunner.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <memory>

class BackgroundWait;
class SqlRow;
class TParams;

// Prepares an SQL text of a report with its macros expanded for the connection and every
// occurrence of a parameter bound to its own placeholder, then runs it forward only. The
// statement runs where the runner runs it (the data module's own thread for the windows, so
// they keep painting and can cancel); the rows reach the sink on the calling thread.
class REPORTSCORE_EXPORT ReportQuery
{
public:
    // db: the connection whose database the SQL is written for; runner: where the statement
    // runs (null: on db, here).
    ReportQuery(const QSqlDatabase &db, const QString &sql, const TParams *params,
                const QString &reportName, StatementRunner *runner = nullptr);
    ~ReportQuery();
    ReportQuery(const ReportQuery &) = delete;
    ReportQuery &operator=(const ReportQuery &) = delete;

    // Asked while the statement runs elsewhere; false from it cancels the statement, and
    // open() or read() then returns with stopped() true. Null: the caller just waits.
    void setWait(BackgroundWait *wait) { m_wait = wait; }
    bool stopped() const { return m_stopped; }

    // Runs the query; raises EDatabaseError with the database's message. False when the wait
    // stopped it.
    bool open();
    QSqlRecord record() const { return m_record; }

    // Reads rows into the sink, at most for about the given time (0: until the end). Returns
    // true once every row was read. Raises EDatabaseError when reading fails; false with
    // stopped() when the wait stopped it.
    bool read(const std::function<void(const SqlRow &)> &sink, qint64 milliseconds,
              qint64 maxRows = -1);
    bool atEnd() const { return m_atEnd; }
    qint64 rows() const { return m_rows; }
    void close();

private:
    [[noreturn]] void fail(const QString &what) const;
    bool runJob(const std::function<void(const QSqlDatabase &)> &job);
    bool readAhead(const std::function<void(const SqlRow &)> &sink, qint64 milliseconds,
                   qint64 maxRows);
    // On the runner's thread: the next row, false at the end; raises when reading fails.
    bool nextRow();
    void startSlice(qint64 rows);
    bool takeSlice();
    void finishPending();

    std::unique_ptr<StatementRunner> m_ownRunner;
    StatementRunner *m_runner;
    BackgroundWait *m_wait = nullptr;
    std::unique_ptr<QSqlQuery> m_query; // made and used on the runner's thread
    QSqlRecord m_record;
    ExpandedSql m_sql;
    QVariantList m_bindings;
    QString m_reportName;
    // Reading ahead on the runner's thread: the slice being read, and the rows read but not
    // yet handed to a sink.
    StatementRunner::Ticket m_pending;
    QList<QVariantList> m_incoming; // written by the pending job only
    bool m_incomingEnd = false;
    QList<QVariantList> m_ahead;
    QList<QVariantList> m_spent; // handed over, freed by the next slice's job
    qsizetype m_aheadPos = 0;
    bool m_aheadEnd = false;
    bool m_atEnd = false;
    bool m_stopped = false;
    qint64 m_rows = 0;
};
