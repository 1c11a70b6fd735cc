#include "reportrun.h"

#include "reportfeedback.h"
#include "reportquery.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>

ReportRun::ReportRun(const ReportDefinition &definition, const QSqlDatabase &db,
                     const TParams *params, const ReportHeaderInfo &header)
    : m_definition(definition)
    , m_db(db)
    , m_params(params)
    , m_header(header)
{}

ReportRun::~ReportRun() = default;

bool ReportRun::readRows(ReportQuery &query, ReportFeedback *feedback,
                         const std::function<void(const QSqlQuery &)> &sink,
                         const std::function<bool()> &enough)
{
    // Small slices while a caller waits for enough rows (the preview's first page), larger
    // ones otherwise; the feedback is told after each slice.
    const qint64 slice = enough ? 32 : 2048;
    while (!query.read(sink, 30, slice)) {
        if (feedback && !feedback->step(query.rows()))
            return false;
        if (enough && enough())
            return true;
    }
    return true;
}

bool ReportRun::rows(ReportFeedback *feedback, const std::function<void(const QSqlRecord &)> &start,
                     const std::function<void(const QSqlQuery &)> &sink,
                     const std::function<bool()> &enough)
{
    m_query = std::make_unique<ReportQuery>(m_db, m_definition.sql, m_params, m_definition.name);
    if (feedback)
        feedback->setPhase(
            QCoreApplication::translate("ReportRun", "Consultando o banco de dados..."), 0);
    m_query->open();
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
            [doc](const QSqlQuery &q) { doc->addRow(q); }))
        return nullptr;
    document->finish();
    setCounts(document->rowCount(), document->pageCount());
    return document;
}

std::unique_ptr<ReportQuery> ReportRun::takeQuery()
{
    return std::move(m_query);
}
