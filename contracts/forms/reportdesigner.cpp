/*
 * Holds the report definitions loaded for one report code and runs them as a preview, a print, a
 * print to a given printer or a save to a file. Every action opens a RunScope, which refuses an
 * overlapping action and emits runFinished at the end, and then calls prepareRun to pick the
 * connection, fill the parameters through BeforeGetQueryParams and build the header's criteria
 * lines. The rows then come through ReportRun: either collected into a ReportDocument, or streamed
 * straight into a file by an exporter. A preview keeps its own copy of the run so its window can
 * save the same rows later, and preview windows are tracked by QPointer so isRunning, cancel and
 * the destructor can reach the ones still open. Files are written through QSaveFile, and lastLines
 * and lastPages hold the counts of the most recent run.
 */
#include "reportdesigner.h"

#include "backgroundwait.h"
#include "pesquisalista.h"
#include "ptbr.h"
#include "reportdefinition.h"
#include "reportexporter.h"
#include "reportoutput.h"
#include "reportoutputpath.h"
#include "reportpreview.h"
#include "reportprint.h"
#include "reportprogress.h"
#include "reportquery.h"
#include "reportrender.h"
#include "reportrun.h"
#include "sqlrow.h"
#include "systemerror.h"
#include "userpreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSqlError>

#include <cerrno>

struct TReportDesignerDialog::Private
{
    // The loaded layouts in combo-box order; the index passed to every action refers to this list.
    QList<ReportDefinition> definitions;
    QString code;
    QString directory;
    QString connectionName;
    // Line and page counts of the most recent run, updated when a document is built, a save
    // completes or a preview finishes reading.
    qint64 lastLines = 0;
    int lastPages = 0;
    bool running = false;
    // Passed by address to every ReportProgress, so cancel() setting it is seen by the progress of
    // the run in progress.
    bool cancelRequested = false;
    QPointer<ReportPreviewDialog> lastPreview;
    // Every preview this object opened; entries turn null when a window is deleted and are pruned
    // when the next preview is added.
    QList<QPointer<ReportPreviewDialog>> previews;
    // Extra paths from setProtectedFiles, added to the ones protectedFiles derives itself.
    QList<ReportProtectedFile> extraProtected;
};

struct TReportDesignerDialog::Run
{
    // Points into d->definitions, or into a KeptRun's own copy once Preview has moved it there.
    const ReportDefinition *definition = nullptr;
    QSqlDatabase db;
    // Where the report's statement runs: the data module's own thread when it runs statements
    // off the window's thread; null: on db, here.
    StatementRunner *runner = nullptr;
    // Owned by the run because the preview's save action uses the same parameter values long after
    // Preview has returned.
    std::unique_ptr<TParams> params;
    ReportHeaderInfo header;
};

// A run kept by a preview window, with its own copy of the definition.
struct TReportDesignerDialog::KeptRun
{
    // A copy, so a later loadDefinitions clearing d->definitions cannot leave the kept run
    // pointing at a definition that no longer exists.
    ReportDefinition definition;
    Run run;
};

// Marks an action as running for its whole length; refuses a second one meanwhile. The end is
// only recorded while the runner still exists (the screen may close under a run).
class TReportDesignerDialog::RunScope
{
public:
    explicit RunScope(TReportDesignerDialog *runner)
        : m_runner(runner)
    {
        // Throwing before the flag is set means the destructor never runs for the refused scope,
        // so the action already in progress keeps its running flag.
        if (runner->d->running)
            throw EAppError(QCoreApplication::translate(
                "TReportDesignerDialog", "Aguarde o fim do relatório em andamento."));
        runner->d->running = true;
        runner->d->cancelRequested = false;
    }
    ~RunScope()
    {
        // A runner destroyed during the action, for example with its screen, is null here, and
        // nothing is reset or emitted.
        if (m_runner) {
            m_runner->d->running = false;
            m_runner->d->cancelRequested = false;
            // Emitted after both flags are cleared, so a handler of runFinished that checks
            // isRunning no longer sees this action.
            emit m_runner->runFinished();
        }
    }
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;

private:
    QPointer<TReportDesignerDialog> m_runner;
};

namespace {

QString number(qint64 n)
{
    // Formatted with the Brazilian locale's digit grouping, for the counts in the criteria lines.
    return brazilianLocale().toString(qlonglong(n));
}

bool isDateParam(const TParam *param)
{
    const int type = param->AsVariant().typeId();
    return param->DataType() == TFieldType::ftDateTime || type == QMetaType::QDate ||
           type == QMetaType::QDateTime;
}

// A parameter as the criteria line shows it; the empty text for an open end.
QString paramText(const TParam *param)
{
    if (!param)
        return {};
    if (isDateParam(param)) {
        QDate date;
        if (param->DataType() == TFieldType::ftDateTime)
            date = dateTimeToDate(param->AsDateTime());
        else
            date = param->AsVariant().toDate();
        // An invalid date or 30/12/1899 gives the empty text, so that end of a range counts as
        // open.
        if (!date.isValid() || date == QDate(1899, 12, 30))
            return {};
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    }
    // Any other type is shown as its string value without surrounding spaces.
    return param->AsVariant().toString().trimmed();
}

QString criterionText(const ReportCriterion &c, const TParams *params, const QSqlDatabase &db,
                      StatementRunner *runner, const QString &reportName)
{
    const auto param = [params](const QString &name) {
        return params->FindParam(name);
    };
    switch (c.kind) {
    case ReportCriterion::Value: {
        const QString value = paramText(param(c.param));
        if (value.isEmpty())
            return QCoreApplication::translate("TReportDesignerDialog", "não informado");
        if (c.lookup.isEmpty())
            return value;
        // A lookup criterion runs its own statement with the same parameters and shows the value
        // with the first column of the row it reads, for example "10 - Centro"; with no row, the
        // value is shown alone.
        ReportQuery lookup(db, c.lookup, params, reportName, runner);
        WindowWait wait(
            QCoreApplication::translate("TReportDesignerDialog", "Consultando o banco de dados..."),
            100);
        lookup.setWait(&wait);
        // A lookup that fails to open aborts the whole run through EAbort.
        if (!lookup.open())
            throw EAbort{};
        QString description;
        lookup.read(
            [&](const SqlRow &row) {
                description = reportDisplayValue(row.value(0), ReportFormat());
            },
            0, 1);
        lookup.close();
        return description.isEmpty() ? value : value + QStringLiteral(" - ") + description;
    }
    case ReportCriterion::Range: {
        const TParam *all = param(c.all);
        // An "all" parameter holding "T" overrides the bounds entirely.
        if (all && all->AsVariant().toString() == QLatin1String("T"))
            return QStringLiteral("Todos");
        const QString from = paramText(param(c.from));
        const QString to = paramText(param(c.to));
        if (from.isEmpty() && to.isEmpty())
            return QStringLiteral("Todos");
        if (to.isEmpty())
            return QStringLiteral("a partir de %1").arg(from);
        if (from.isEmpty())
            return QCoreApplication::translate("TReportDesignerDialog", "até %1").arg(to);
        return QStringLiteral("%1 a %2").arg(from, to);
    }
    case ReportCriterion::List: {
        const TParam *all = param(c.all);
        if (all && all->AsVariant().toString() == QLatin1String("T"))
            return QStringLiteral("Todos");
        const TParam *list = param(c.list);
        const QString picked = list ? list->AsVariant().toString() : QString();
        const qsizetype n = pickListKeys(picked).size();
        if (n == 0)
            return QCoreApplication::translate("TReportDesignerDialog", "nenhum selecionado");
        // The rows by name when the pick list of this run named them: five, then "e mais N".
        if (pickListNames(picked).size() == n)
            return pickSummaryText(picked, 5, QStringLiteral(", "));
        if (n == 1)
            return QStringLiteral("1 selecionado");
        return QStringLiteral("%1 selecionados").arg(number(n));
    }
    }
    return {};
}

// A file name from a report's name: letters, digits and '_' only.
QString fileNameOf(const QString &code, const QString &name)
{
    // NFD splits each accented letter into a base letter and a non-spacing mark, and the mark is
    // then dropped: "Relatório" becomes "Relatorio".
    QString base = name.normalized(QString::NormalizationForm_D);
    QString out;
    for (QChar c : base) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out += c.isLetterOrNumber() ? c : QLatin1Char('_');
    }
    // Runs of replacements collapse to one: "a - b" gives "a___b", one pass leaves "a__b", and a
    // second pass gives "a_b"; with code R01 the result is "R01_a_b".
    while (out.contains(QLatin1String("__")))
        out.replace(QLatin1String("__"), QLatin1String("_"));
    return code + QLatin1Char('_') + out;
}

// The system's reason (Qt gives it in English) in Portuguese where it is a known one.
[[noreturn]] void failWrite(const QString &path, const QString &detail)
{
    throw EAppError(reportWriteError(path, systemErrorText(detail)));
}

// Gives up a save that failed, removing its temporary file, and says why. QSaveFile names the
// system's reason (a full disk, a size limit) only when it refuses to commit a file with a
// write error; a write that fell short leaves no error at all, only errno, read first here.
QString abandonSave(QSaveFile &file)
{
    // errno is read before any other call can overwrite it.
    const int lastError = errno;
    // Only an error already recorded on the file makes commit() refuse and report the system's
    // reason; otherwise the temporary file is discarded and the reason comes from errno, or a
    // generic text when errno names none.
    if (file.error() != QFileDevice::NoError && !file.commit())
        return file.errorString();
    file.cancelWriting();
    if (const QString reason = writeErrorText(lastError); !reason.isEmpty())
        return reason;
    return QCoreApplication::translate("TReportDesignerDialog", "erro ao gravar o arquivo");
}

} // namespace

QList<ReportProtectedFile> TReportDesignerDialog::protectedFiles(const QSqlDatabase &db) const
{
    QList<ReportProtectedFile> files;
    // Only an SQLite connection has a database file on disk that a save could overwrite.
    if (db.driverName() == QLatin1String("QSQLITE"))
        files.append({db.databaseName(), QStringLiteral("o arquivo do banco de dados")});
    for (const ReportDefinition &def : std::as_const(d->definitions))
        files.append(
            {def.file, QCoreApplication::translate("TReportDesignerDialog",
                                                   "um arquivo de definição de relatório")});
    files.append({QCoreApplication::applicationFilePath(),
                  QCoreApplication::translate("TReportDesignerDialog", "o próprio programa")});
    return files + d->extraProtected;
}

TReportDesignerDialog::TReportDesignerDialog(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{}

TReportDesignerDialog::~TReportDesignerDialog()
{
    // Previews parented elsewhere must not read on after their runner is gone.
    for (const QPointer<ReportPreviewDialog> &preview : std::as_const(d->previews))
        if (preview)
            preview->stopReading();
}

TEventSource::BindResult TReportDesignerDialog::bindEvent(const QString &event,
                                                          const std::any &handler)
{
    // BeforeGetQueryParams is the only bindable event; any other name is reported as missing.
    if (event == QLatin1String("BeforeGetQueryParams"))
        return assign(BeforeGetQueryParams, handler);
    return BindResult::NoSuchEvent;
}

QStringList TReportDesignerDialog::loadDefinitions(const QString &reportCode,
                                                   const QString &directory)
{
    // Cleared before loading, so if loadReportDefinitions throws the list stays empty, count() is
    // 0, and code and directory already name the failed load.
    d->definitions.clear();
    d->code = reportCode;
    d->directory = directory;
    d->definitions = loadReportDefinitions(reportCode, directory);
    return reportNames();
}

QStringList TReportDesignerDialog::reportNames() const
{
    QStringList names;
    for (const ReportDefinition &def : std::as_const(d->definitions))
        names.append(def.name);
    return names;
}

int TReportDesignerDialog::count() const
{
    return int(d->definitions.size());
}

const ReportDefinition &TReportDesignerDialog::definition(int index) const
{
    // The message numbers definitions from 1: index 2 is reported as "número 3".
    if (index < 0 || index >= d->definitions.size())
        throw EAppError(
            QCoreApplication::translate("TReportDesignerDialog",
                                        "O relatório %1 não tem a definição de número %2.")
                .arg(d->code)
                .arg(index + 1));
    return d->definitions.at(index);
}

QString TReportDesignerDialog::reportCode() const
{
    return d->code;
}

QString TReportDesignerDialog::directory() const
{
    return d->directory;
}

void TReportDesignerDialog::setProtectedFiles(const QList<ReportProtectedFile> &files)
{
    d->extraProtected = files;
}

void TReportDesignerDialog::setConnectionName(const QString &connectionName)
{
    d->connectionName = connectionName;
}

qint64 TReportDesignerDialog::lastLineCount() const
{
    return d->lastLines;
}

int TReportDesignerDialog::lastPageCount() const
{
    return d->lastPages;
}

ReportPreviewDialog *TReportDesignerDialog::lastPreview() const
{
    return d->lastPreview.data();
}

bool TReportDesignerDialog::isRunning() const
{
    if (d->running)
        return true;
    for (const QPointer<ReportPreviewDialog> &preview : std::as_const(d->previews))
        if (preview && preview->isReading())
            return true;
    return false;
}

void TReportDesignerDialog::cancel()
{
    // The flag is set only during an action; previews stop reading whether or not an action is
    // running.
    if (d->running)
        d->cancelRequested = true;
    for (const QPointer<ReportPreviewDialog> &preview : std::as_const(d->previews))
        if (preview)
            preview->stopReading();
}

bool TReportDesignerDialog::prepareRun(int index, Run &run)
{
    run.definition = &definition(index);
    const ReportDefinition &def = *run.definition;
    // A named connection takes precedence; otherwise the data module's connection is used, and its
    // absence is an error.
    if (!d->connectionName.isEmpty()) {
        run.db = QSqlDatabase::database(d->connectionName);
    } else {
        TdtmDBGeral *dtm = dtmDBGeral();
        if (!dtm)
            throw EAppError(QCoreApplication::translate("TReportDesignerDialog",
                                                        "Não há conexão com o banco de dados."));
        run.db = dtm->database();
    }
    if (!run.db.isOpen())
        throw EDatabaseError(
            QCoreApplication::translate("TReportDesignerDialog",
                                        "A conexão com o banco de dados não está aberta: %1")
                .arg(run.db.lastError().text()));
    // Called for its check alone; the dialect it returns is discarded.
    sqlDialect(run.db); // refuses an unsupported database before anything runs

    run.params = std::make_unique<TParams>();
    // One parameter for each name in the definition, each unassigned until the handler fills it.
    for (const QString &name : def.parameters)
        run.params->Add(name);
    bool go = true;
    if (BeforeGetQueryParams)
        BeforeGetQueryParams(run.params.get(), go);
    if (!go)
        return false;
    // A parameter left without a value stops the run with its name, rather than running the
    // statement with it empty.
    for (int i = 0; i < run.params->Count(); ++i) {
        const TParam *param = run.params->at(i);
        if (!param->isAssigned())
            throw EAppError(
                QCoreApplication::translate("TReportDesignerDialog",
                                            "O parâmetro %1 do relatório \"%2\" não recebeu valor; "
                                            "o relatório não foi gerado.")
                    .arg(param->Name(), def.name));
    }
    // Just before the report's statements run: a session the server ended since the
    // criteria were checked is opened again instead of failing the report.
    if (d->connectionName.isEmpty()) {
        // Taken again after the handler has run, because filling the criteria may take long enough
        // for the server to end the session.
        run.db = dtmDBGeral()->liveDatabase();
        if (dtmDBGeral()->runsElsewhere())
            run.runner = dtmDBGeral();
    }

    // The screen's report code takes precedence over the one written in the definition.
    run.header.code = d->code.isEmpty() ? def.code : d->code;
    run.header.emitted = QDateTime::currentDateTime();
    for (const ReportCriterion &c : def.criteria)
        run.header.criteria.append(QStringLiteral("%1: %2").arg(
            c.label, criterionText(c, run.params.get(), run.db, run.runner, def.name)));
    return true;
}

std::unique_ptr<ReportDocument> TReportDesignerDialog::buildDocument(Run &run,
                                                                     ReportProgress &progress)
{
    ReportRun reportRun(*run.definition, run.db, run.params.get(), run.header, run.runner);
    std::unique_ptr<ReportDocument> document = reportRun.document(&progress);
    // A null document means the run produced none, for example because it was cancelled, and the
    // last counts then stay as they were.
    if (!document)
        return nullptr;
    d->lastLines = document->rowCount();
    d->lastPages = document->pageCount();
    return document;
}

void TReportDesignerDialog::Preview(int index, QWidget *parent)
{
    RunScope scope(this);
    // The run stays with the window, so "Salvar como…" there writes the rows it shows: the same
    // definition with the same parameter values, whatever the screen holds by then.
    auto kept = std::make_shared<KeptRun>();
    Run &run = kept->run;
    if (!prepareRun(index, run))
        return;
    // The definition is copied into the kept run and the run repointed at the copy before anything
    // else reads it.
    kept->definition = *run.definition;
    run.definition = &kept->definition;
    const ReportDefinition &def = *run.definition;
    auto document = std::make_shared<ReportDocument>(def, run.header);
    ReportProgress progress(parent, this, def.title, &d->cancelRequested);
    progress.onStep = [this](qint64 value) {
        emit this->progress(value);
    };
    // The window opens as soon as its first page is complete; it reads the rest itself.
    ReportDocument *doc = document.get();
    ReportRun reportRun(def, run.db, run.params.get(), run.header, run.runner);
    if (!reportRun.rows(
            &progress, [doc](const QSqlRecord &record) { doc->setRecord(record); },
            [doc](const SqlRow &row) { doc->addRow(row); },
            [doc] { return doc->completePageCount() >= 1; }))
        return;
    std::unique_ptr<ReportQuery> query = reportRun.takeQuery();
    // takeQuery returning null means every row was already read, so the document is finished here;
    // otherwise the window keeps the query and reads the rest of the rows itself.
    if (!query)
        document->finish();
    d->lastLines = document->rowCount();
    d->lastPages = document->pageCount();

    auto *preview = new ReportPreviewDialog(document, std::move(query), parent);
    QPointer<TReportDesignerDialog> self(this);
    // The window's save captures the kept run and a QPointer to this object: after the screen has
    // closed it refuses, and otherwise it opens its own RunScope and asks for a path, since it
    // passes an empty one.
    preview->setSaveAction([self, kept, preview]() -> QString {
        if (!self)
            throw EAppError(QCoreApplication::translate(
                "TReportDesignerDialog", "A tela do relatório foi fechada: salve a partir dela."));
        RunScope scope(self);
        return self->saveRun(kept->run, preview, {});
    });
    // The counts set above cover only what was read before the window opened; they are brought up
    // to date when the window finishes reading.
    connect(preview, &ReportPreviewDialog::readingFinished, this, [this, doc]() {
        d->lastLines = doc->rowCount();
        d->lastPages = doc->pageCount();
    });
    d->previews.removeAll(nullptr);
    d->previews.append(preview);
    d->lastPreview = preview;
    preview->show();
    preview->raise();
    preview->activateWindow();
}

void TReportDesignerDialog::Print(int index, QWidget *parent)
{
    RunScope scope(this);
    Run run;
    if (!prepareRun(index, run))
        return;
    ReportProgress progress(parent, this, run.definition->title, &d->cancelRequested);
    progress.onStep = [this](qint64 value) {
        emit this->progress(value);
    };
    std::unique_ptr<ReportDocument> document = buildDocument(run, progress);
    if (!document)
        return;
    // Paused while the print dialog waits for the user.
    progress.pause();
    QPrinter printer(QPrinter::HighResolution);
    setupReportPrinter(&printer, *document);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    // The page range offered is 1 to the number of pages already built.
    dialog.setMinMax(1, document->pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    progress.setPhase(QStringLiteral("Imprimindo..."), document->pageCount());
    // A print stopped through the progress is not treated as a failure.
    if (!printReportDocument(*document, &printer, &progress) && !progress.cancelled())
        throw EAppError(QCoreApplication::translate("TReportDesignerDialog",
                                                    "Não foi possível imprimir o relatório."));
}

void TReportDesignerDialog::PrintTo(int index, QPrinter *printer, QWidget *parent)
{
    RunScope scope(this);
    Run run;
    if (!prepareRun(index, run))
        return;
    ReportProgress progress(parent, this, run.definition->title, &d->cancelRequested);
    progress.onStep = [this](qint64 value) {
        emit this->progress(value);
    };
    // A whole report printed to a PDF file is streamed like a save: the document is never
    // held. A page range or copies need the pages at hand.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty() &&
        printer->printRange() == QPrinter::AllPages && printer->copyCount() == 1) {
        const QString target = printer->outputFileName();
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly))
            failWrite(target, file.errorString());
        ReportRun reportRun(*run.definition, run.db, run.params.get(), run.header, run.runner);
        // A cancelled write discards the temporary file, and a failed one discards it and reports
        // the reason.
        switch (writeReportPdf(reportRun, &file, &progress)) {
        case ReportExporter::Result::Written:
            break;
        case ReportExporter::Result::Cancelled:
            file.cancelWriting();
            return;
        case ReportExporter::Result::Failed:
            failWrite(target, abandonSave(file));
        }
        if (!file.commit())
            failWrite(target, file.errorString());
        d->lastLines = reportRun.lineCount();
        d->lastPages = reportRun.pageCount();
        return;
    }
    std::unique_ptr<ReportDocument> document = buildDocument(run, progress);
    if (!document)
        return;
    setupReportPrinter(printer, *document);
    progress.setPhase(QStringLiteral("Imprimindo..."), document->pageCount());
    if (!printReportDocument(*document, printer, &progress) && !progress.cancelled())
        throw EAppError(QCoreApplication::translate("TReportDesignerDialog",
                                                    "Não foi possível imprimir o relatório."));
}

QString TReportDesignerDialog::SaveAs(int index, QWidget *parent, const QString &path)
{
    RunScope scope(this);
    Run run;
    if (!prepareRun(index, run))
        return {};
    return saveRun(run, parent, path);
}

namespace {
const QString kSaveFolder = QStringLiteral("Relatorios/PastaSalvar");
const QString kSaveFormat = QStringLiteral("Relatorios/FormatoSalvar");
} // namespace

QString TReportDesignerDialog::askSavePath(const Run &run, QWidget *parent)
{
    const ReportDefinition &def = *run.definition;
    // The folder and format of the last save, remembered by the host between runs.
    UserPreferences *preferences = userPreferences();
    const ReportExporter *format = nullptr;
    // The last format is remembered by its first suffix; when no exporter matches, the first
    // exporter is used.
    const QString lastFormat = preferences->value(kSaveFormat).toString();
    for (const ReportExporter *exporter : ReportExporters::all())
        if (exporter->suffixes().constFirst() == lastFormat)
            format = exporter;
    if (!format)
        format = ReportExporters::all().front();
    QString start = preferences->value(kSaveFolder).toString();
    // The remembered folder is used only while it still exists as a directory; otherwise the
    // dialog starts in the home directory.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    QString selected = format->filter();
    QString target = QFileDialog::getSaveFileName(
        parent, QCoreApplication::translate("TReportDesignerDialog", "Salvar relatório como"),
        QDir(start).filePath(fileNameOf(run.header.code, def.name) + QLatin1Char('.') +
                             format->suffixes().constFirst()),
        ReportExporters::fileDialogFilters(), &selected);
    if (target.isEmpty())
        return {};
    const ReportExporter *chosen = nullptr;
    // The format the user picked in the dialog is found by comparing filter texts.
    for (const ReportExporter *exporter : ReportExporters::all())
        if (exporter->filter() == selected)
            chosen = exporter;
    // A name without a known suffix gets the one of the chosen format.
    if (!ReportExporters::forPath(target) && chosen && QFileInfo(target).suffix().isEmpty())
        target += QLatin1Char('.') + chosen->suffixes().constFirst();
    // The format is remembered only for a path whose suffix an exporter recognises; the folder is
    // remembered for every path.
    if (const ReportExporter *written = ReportExporters::forPath(target))
        preferences->setValue(kSaveFormat, written->suffixes().constFirst());
    preferences->setValue(kSaveFolder, QFileInfo(target).absolutePath());
    return target;
}

QString TReportDesignerDialog::saveRun(Run &run, QWidget *parent, const QString &path)
{
    const ReportDefinition &def = *run.definition;
    QString target = path;
    // An empty path asks the user; a cancelled dialog returns empty without writing anything.
    if (target.isEmpty()) {
        target = askSavePath(run, parent);
        if (target.isEmpty())
            return {};
    }
    // Nothing is written over the database, a report definition or the program itself, nor
    // into something that is no regular file.
    checkReportOutputPath(target, protectedFiles(run.db));
    // The exporter is chosen by the target's suffix alone.
    const ReportExporter *exporter = ReportExporters::forPath(target);
    if (!exporter)
        throw EAppError(QCoreApplication::translate("TReportDesignerDialog",
                                                    "O arquivo \"%1\" deve terminar em %2.")
                            .arg(QDir::toNativeSeparators(target), ReportExporters::suffixText()));

    // Written under a temporary name beside the target and renamed at the end, so a failure
    // or a cancel leaves no partial file.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        const QFileInfo dir(QFileInfo(target).absolutePath());
        // A folder that is missing or not writable is named in plain words before falling back to
        // the system's reason.
        failWrite(target, !dir.exists() ? QCoreApplication::translate("TReportDesignerDialog",
                                                                      "a pasta não existe")
                          : !dir.isWritable()
                              ? QCoreApplication::translate("TReportDesignerDialog",
                                                            "sem permissão para gravar na pasta")
                              : file.errorString());
    }
    ReportProgress progress(parent, this, def.title, &d->cancelRequested);
    progress.onStep = [this](qint64 value) {
        emit this->progress(value);
    };

    ReportRun reportRun(def, run.db, run.params.get(), run.header, run.runner);
    switch (exporter->write(reportRun, &file, &progress)) {
    case ReportExporter::Result::Written:
        break;
    case ReportExporter::Result::Cancelled:
        file.cancelWriting();
        return {};
    case ReportExporter::Result::Failed: {
        const QString failure = reportRun.failure();
        const QString reason = abandonSave(file);
        // The run's own failure text takes precedence over the file's write error.
        failWrite(target, failure.isEmpty() ? reason : failure);
    }
    }
    // The counts are recorded before commit; the file appears under its final name only when
    // commit succeeds.
    d->lastLines = reportRun.lineCount();
    d->lastPages = reportRun.pageCount();
    if (!file.commit())
        failWrite(target, file.errorString());
    return target;
}
