#pragma once

#include "reportdefinition.h"
#include "reportrender.h"
#include "reportscore_global.h"

#include <QSqlDatabase>

#include <functional>
#include <memory>

class QSqlRecord;
class ReportFeedback;
class ReportQuery;
class SqlRow;
class StatementRunner;
class TParams;

// One run of a report definition: its parameters (already set), the query, the rows. Every
// output reads its rows through rows(), the one read loop: the query opens, the receiver gets
// the result's fields, then each row, with the feedback told every few rows.
class REPORTSCORE_EXPORT ReportRun
{
public:
    // db: the connection the report's SQL is written for; runner: where its statement runs
    // (null: on db, on this thread). While it runs elsewhere, the feedback keeps the windows
    // alive and its cancel stops the statement on the server.
    ReportRun(const ReportDefinition &definition, const QSqlDatabase &db, const TParams *params,
              const ReportHeaderInfo &header, StatementRunner *runner = nullptr);
    ~ReportRun();
    ReportRun(const ReportRun &) = delete;
    ReportRun &operator=(const ReportRun &) = delete;

    const ReportDefinition &definition() const { return m_definition; }
    const ReportHeaderInfo &header() const { return m_header; }

    // Opens the query (raises EDatabaseError), hands its fields to start, then every row to the
    // sink until the end, or until enough() says so (the query then stays open for more).
    // False when the feedback stopped the run.
    bool rows(ReportFeedback *feedback, const std::function<void(const QSqlRecord &)> &start,
              const std::function<void(const SqlRow &)> &sink,
              const std::function<bool()> &enough = {});
    // Reads the run into a laid-out document; null when the feedback stopped the run.
    std::unique_ptr<ReportDocument> document(ReportFeedback *feedback);
    // The open query after rows() stopped at enough(); null once every row was read.
    std::unique_ptr<ReportQuery> takeQuery();

    // Rows read and pages written by the last output of this run.
    qint64 lineCount() const { return m_lines; }
    int pageCount() const { return m_pages; }
    void setCounts(qint64 lines, int pages)
    {
        m_lines = lines;
        m_pages = pages;
    }

    // Why an output failed when its device cannot say (a library's own error).
    QString failure() const { return m_failure; }
    void setFailure(const QString &failure) { m_failure = failure; }

    // The read loop over an open query, for a reader that keeps the query itself (the
    // preview reading the rest of its rows): rows to the sink, the feedback every few rows.
    static bool readRows(ReportQuery &query, ReportFeedback *feedback,
                         const std::function<void(const SqlRow &)> &sink,
                         const std::function<bool()> &enough = {});

private:
    const ReportDefinition &m_definition;
    QSqlDatabase m_db;
    const TParams *m_params;
    ReportHeaderInfo m_header;
    StatementRunner *m_runner;
    std::unique_ptr<ReportQuery> m_query;
    qint64 m_lines = 0;
    int m_pages = 0;
    QString m_failure;
};
