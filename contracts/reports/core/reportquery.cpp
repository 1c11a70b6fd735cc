#include "reportquery.h"

#include "dataset.h"
#include "errors.h"
#include "sqlrow.h"
#include "statementrunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>

ReportQuery::ReportQuery(const QSqlDatabase &db, const QString &sql, const TParams *params,
                         const QString &reportName, StatementRunner *runner)
    : m_runner(runner)
    , m_reportName(reportName)
{
    if (!m_runner) {
        m_ownRunner = std::make_unique<InlineStatementRunner>(db);
        m_runner = m_ownRunner.get();
    }
    const SqlDialect dialect = sqlDialect(db);
    try {
        m_sql = expandReportSql(sql, dialect);
    } catch (const ReportSqlError &e) {
        throw EAppError(
            QCoreApplication::translate("ReportQuery", "SQL do relatório \"%1\" inválido (%2): %3.")
                .arg(reportName, textPosition(sql, e.offset), e.message));
    }
    for (const QString &name : std::as_const(m_sql.bindOrder)) {
        const TParam *param = params ? params->FindParam(name) : nullptr;
        if (!param)
            throw EAppError(QCoreApplication::translate(
                                "ReportQuery", "O parâmetro %1 do relatório \"%2\" não foi "
                                               "declarado.")
                                .arg(name, reportName));
        m_bindings << reportBindValue(param, dialect, m_sql.dates.contains(name),
                                      m_sql.lists.contains(name));
    }
}

ReportQuery::~ReportQuery()
{
    finishPending();
    if (!m_query)
        return;
    // The query belongs to the runner's thread: it ends there.
    try {
        m_runner->run([this](const QSqlDatabase &) { m_query.reset(); }, nullptr);
    } catch (...) {
    }
}

void ReportQuery::fail(const QString &what) const
{
    const QSqlError error = m_query->lastError();
    QString detail = error.databaseText().trimmed();
    if (detail.isEmpty())
        detail = error.driverText().trimmed();
    throw EDatabaseError(
        QCoreApplication::translate("ReportQuery", "Não foi possível %1 do relatório \"%2\": %3")
            .arg(what, m_reportName, detail));
}

bool ReportQuery::runJob(const std::function<void(const QSqlDatabase &)> &job)
{
    if (m_runner->run(job, m_wait))
        return true;
    m_stopped = true;
    return false;
}

bool ReportQuery::open()
{
    finishPending();
    m_ahead.clear();
    m_aheadPos = 0;
    m_aheadEnd = false;
    m_atEnd = false;
    m_stopped = false;
    m_rows = 0;
    return runJob([this](const QSqlDatabase &db) {
        m_query = std::make_unique<QSqlQuery>(db);
        m_query->setForwardOnly(true);
        if (!m_query->prepare(m_sql.text))
            fail(QCoreApplication::translate("ReportQuery", "preparar a consulta"));
        for (const QVariant &value : std::as_const(m_bindings))
            m_query->addBindValue(value);
        if (!m_query->exec())
            fail(QCoreApplication::translate("ReportQuery", "executar a consulta"));
        m_record = m_query->record();
    });
}

bool ReportQuery::read(const std::function<void(const SqlRow &)> &sink, qint64 milliseconds,
                       qint64 maxRows)
{
    if (m_atEnd || !m_query)
        return true;
    if (m_runner->runsElsewhere())
        return readAhead(sink, milliseconds, maxRows);
    // On the runner's thread the rows go straight to the sink.
    QElapsedTimer timer;
    timer.start();
    qint64 count = 0;
    bool end = false;
    if (!runJob([&](const QSqlDatabase &) {
            while (true) {
                if (!nextRow()) {
                    end = true;
                    return;
                }
                ++m_rows;
                sink(QuerySqlRow(*m_query));
                ++count;
                // The clock is read every 64 rows only.
                if ((maxRows >= 0 && count >= maxRows) ||
                    (milliseconds > 0 && (count & 63) == 0 && timer.elapsed() >= milliseconds))
                    return;
            }
        }))
        return false;
    m_atEnd = end;
    return end;
}

bool ReportQuery::nextRow()
{
    if (m_query->next())
        return true;
    if (m_query->lastError().isValid())
        fail(QCoreApplication::translate("ReportQuery", "ler as linhas da consulta"));
    return false;
}

void ReportQuery::startSlice(qint64 rows)
{
    m_incoming.clear();
    m_incomingEnd = false;
    const int columns = m_record.count();
    // The rows already handed over are freed there too, where they were allocated: freeing
    // them here while that thread allocates the next ones made both wait on the allocator.
    m_pending = m_runner->start(
        [this, columns, rows, spent = std::exchange(m_spent, {})](const QSqlDatabase &) mutable {
            spent.clear();
            for (qint64 taken = 0; taken < rows; ++taken) {
                if (!nextRow()) {
                    m_incomingEnd = true;
                    return;
                }
                m_incoming << rowValues(*m_query, columns);
            }
        });
}

bool ReportQuery::takeSlice()
{
    const StatementRunner::Ticket pending = std::exchange(m_pending, {});
    if (!m_runner->finish(pending, m_wait)) {
        m_stopped = true;
        return false;
    }
    if (m_spent.isEmpty())
        m_spent = std::exchange(m_ahead, {});
    m_ahead = std::exchange(m_incoming, {});
    m_aheadPos = 0;
    m_aheadEnd = m_incomingEnd;
    return true;
}

void ReportQuery::finishPending()
{
    if (!m_pending)
        return;
    try {
        m_runner->finish(std::exchange(m_pending, {}), nullptr);
    } catch (...) {
        // a slice nobody will read: its error is of no use
    }
}

bool ReportQuery::readAhead(const std::function<void(const SqlRow &)> &sink, qint64 milliseconds,
                            qint64 maxRows)
{
    // From another thread the rows are copied out a slice at a time, and the next slice is
    // read there while this one goes to the sink. Slices start small (a preview's first page
    // waits for few rows) and double up to kSlice.
    constexpr qint64 kSlice = 4096;
    QElapsedTimer timer;
    timer.start();
    qint64 count = 0;
    for (;;) {
        if (m_aheadPos >= m_ahead.size()) {
            if (m_aheadEnd) {
                m_atEnd = true;
                return true;
            }
            if (!m_pending)
                startSlice(maxRows > 0 ? qBound<qint64>(32, maxRows - count, kSlice) : kSlice);
            const qint64 taken = m_ahead.size();
            if (!takeSlice())
                return false;
            if (!m_aheadEnd)
                startSlice(qBound<qint64>(64, 2 * qMax(taken, m_ahead.size()), kSlice));
            continue;
        }
        ++m_rows;
        sink(ValuesSqlRow(m_record, m_ahead.at(m_aheadPos++)));
        ++count;
        if (m_aheadPos >= m_ahead.size() && m_aheadEnd) {
            m_atEnd = true;
            return true;
        }
        // The clock is read every 64 rows only.
        if ((maxRows >= 0 && count >= maxRows) ||
            (milliseconds > 0 && (count & 63) == 0 && timer.elapsed() >= milliseconds))
            return false;
    }
}

void ReportQuery::close()
{
    finishPending();
    m_ahead.clear();
    m_aheadPos = 0;
    m_aheadEnd = false;
    if (m_query) {
        try {
            m_runner->run([this](const QSqlDatabase &) { m_query.reset(); }, nullptr);
        } catch (...) {
        }
    }
    m_query.reset();
    m_atEnd = true;
}
