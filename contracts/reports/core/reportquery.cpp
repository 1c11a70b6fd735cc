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
    // Read on the runner's thread: there the rows go straight to the sink; from elsewhere
    // they are copied out and handed over here, a bounded slice at a time.
    const bool copy = m_runner->runsElsewhere();
    const qint64 kSlice = 4096;
    const int columns = m_record.count();
    QElapsedTimer timer;
    timer.start();
    qint64 count = 0;
    QList<QVariantList> slice;
    for (;;) {
        bool end = false;
        bool enough = false;
        const bool finished = runJob([&](const QSqlDatabase &) {
            qint64 taken = 0;
            while (true) {
                if (!m_query->next()) {
                    if (m_query->lastError().isValid())
                        fail(QCoreApplication::translate("ReportQuery",
                                                         "ler as linhas da consulta"));
                    end = true;
                    return;
                }
                if (copy) {
                    slice << rowValues(*m_query, columns);
                } else {
                    ++m_rows;
                    sink(QuerySqlRow(*m_query));
                }
                ++count;
                ++taken;
                // The clock is read every 64 rows only.
                enough = (maxRows >= 0 && count >= maxRows) ||
                         (milliseconds > 0 && (count & 63) == 0 && timer.elapsed() >= milliseconds);
                if (enough || (copy && taken >= kSlice))
                    return;
            }
        });
        if (!finished)
            return false;
        for (const QVariantList &values : std::as_const(slice)) {
            ++m_rows;
            sink(ValuesSqlRow(m_record, values));
        }
        slice.clear();
        if (end) {
            m_atEnd = true;
            return true;
        }
        if (enough)
            return false;
    }
}

void ReportQuery::close()
{
    if (m_query) {
        try {
            m_runner->run([this](const QSqlDatabase &) { m_query.reset(); }, nullptr);
        } catch (...) {
        }
    }
    m_query.reset();
    m_atEnd = true;
}
