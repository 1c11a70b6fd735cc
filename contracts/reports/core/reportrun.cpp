#include "reportrun.h"

#include "backgroundwait.h"
#include "reportfeedback.h"
#include "reportquery.h"
#include "sqlrow.h"

#include <QCoreApplication>
#include <QSqlRecord>

namespace {

// While the statement runs on another thread, the run's feedback keeps the windows alive and
// its cancel stops the statement. Set on the query for the scope of one call.
class FeedbackWait : public BackgroundWait
{
public:
    FeedbackWait(ReportQuery &query, ReportFeedback *feedback)
        : m_query(query)
        , m_feedback(feedback)
    {
        m_query.setWait(this);
    }
    ~FeedbackWait() override { m_query.setWait(nullptr); }
    bool keepWaiting() override { return !m_feedback || m_feedback->step(m_query.rows()); }

private:
    ReportQuery &m_query;
    ReportFeedback *m_feedback;
};

} // namespace

ReportRun::ReportRun(const ReportDefinition &definition, const QSqlDatabase &db,
                     const TParams *params, const ReportHeaderInfo &header, StatementRunner *runner)
    : m_definition(definition)
    , m_db(db)
    , m_params(params)
    , m_header(header)
    , m_runner(runner)
{}

ReportRun::~ReportRun() = default;

bool ReportRun::readRows(ReportQuery &query, ReportFeedback *feedback,
                         const std::function<void(const SqlRow &)> &sink,
                         const std::function<bool()> &enough)
{
    FeedbackWait wait(query, feedback);
    // Small slices while a caller waits for enough rows (the preview's first page), larger
    // ones otherwise; the feedback is told after each slice.
    const qint64 slice = enough ? 32 : 2048;
    while (!query.read(sink, 30, slice)) {
        if (query.stopped())
            return false;
        if (feedback && !feedback->step(query.rows()))
            return false;
        if (enough && enough())
            return true;
    }
    return true;
}

bool ReportRun::rows(ReportFeedback *feedback, const std::function<void(const QSqlRecord &)> &start,
                     const std::function<void(const SqlRow &)> &sink,
                     const std::function<bool()> &enough)
{
    m_query = std::make_unique<ReportQuery>(m_db, m_definition.sql, m_params, m_definition.name,
                                            m_runner);
    if (feedback)
        feedback->setPhase(
            QCoreApplication::translate("ReportRun", "Consultando o banco de dados..."), 0);
    bool opened = false;
    {
        FeedbackWait wait(*m_query, feedback);
        opened = m_query->open();
    } // the wait is taken off the query before the query goes
    if (!opened) {
        m_query.reset();
        return false;
    }
    if (start)
        start(m_query->record());
    if (feedback)
        feedback->setPhase(
            QCoreApplication::translate("ReportRun", "Lendo os dados do relatório..."), 0);
    const bool done = readRows(*m_query, feedback, sink, enough);
    m_lines = m_query->rows();
    if (m_query->atEnd())
        m_query.reset();
    return done;
}

std::unique_ptr<ReportDocument> ReportRun::document(ReportFeedback *feedback)
{
    auto document = std::make_unique<ReportDocument>(m_definition, m_header);
    ReportDocument *doc = document.get();
    if (!rows(
            feedback, [doc](const QSqlRecord &record) { doc->setRecord(record); },
            [doc](const SqlRow &row) { doc->addRow(row); }))
        return nullptr;
    document->finish();
    setCounts(document->rowCount(), document->pageCount());
    return document;
}

std::unique_ptr<ReportQuery> ReportRun::takeQuery()
{
    return std::move(m_query);
}
