/*
 * Implements the command-line report run: it declares the options, checks them in a fixed order,
 * then drives one report through BatchRun while a RunInterruption watches for a timeout or a
 * signal. Each bad option or criteria file prints one line to standard error and returns
 * UsageError (2). A bad output path or a database error returns Failed (4) before any module
 * loads. The report's module is looked up by code in the catalog, opened and run, and its outcome
 * is mapped to the exit status; an interruption's reason takes precedence over every other
 * message. Afterwards screens are hidden, then destroyed, then the modules are unloaded, in that
 * order.
 */
#include "reportcli.h"

#include "application.h"
#include "batchrun.h"
#include "dataset.h"
#include "errors.h"
#include "messagecapture.h"
#include "moduleloader.h"
#include "reportexporter.h"
#include "reportoutputpath.h"
#include "runinterruption.h"
#include "tform.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace ReportCli {

namespace {

const QString kReportOption = QStringLiteral("report");
const QString kLayoutOption = QStringLiteral("layout");
const QString kCriteriaOption = QStringLiteral("criteria");
const QString kOutOption = QStringLiteral("out");
const QString kTimeoutOption = QStringLiteral("timeout");

// Prints the message and returns status 2, so a usage error exits in one statement.
int usage(const QString &text)
{
    printLine(stderr, text);
    return UsageError;
}

// BatchRun::Failed, and any value not listed, falls through to Failed (4).
int statusOf(BatchRun::Outcome outcome)
{
    switch (outcome) {
    case BatchRun::Outcome::Success:
        return Success;
    case BatchRun::Outcome::BadInput:
        return UsageError;
    case BatchRun::Outcome::Refused:
        return Refused;
    case BatchRun::Outcome::Failed:
        break;
    }
    return Failed;
}

// The picture of the preview is written by the host itself; every other format comes from the
// report exporters.
const QString kPictureSuffix = QStringLiteral(".png");

// The exporters' suffixes with .png added, used in the help text and in error messages.
QString suffixList()
{
    return ReportExporters::suffixText({kPictureSuffix});
}

bool acceptedOutput(const QString &path)
{
    // Accepted when the name ends in .png in any case, or when some exporter claims the path.
    return path.endsWith(kPictureSuffix, Qt::CaseInsensitive) || ReportExporters::forPath(path);
}

} // namespace

void printLine(FILE *stream, const QString &text)
{
    // Written whole: a NUL inside the text does not cut it.
    const QByteArray bytes = text.toUtf8() + '\n';
    // An explicit byte count plus the flush puts each line out whole and at once, even when stdout
    // and stderr interleave.
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    fflush(stream);
}

void addOptions(QCommandLineParser &parser)
{
    // Only layout has a default ("0"), so value() gives "0" when it is absent; the other options
    // give an empty value when absent.
    parser.addOptions({
        {kReportOption,
         QCoreApplication::translate(
             "ReportCli",
             "Gera o relatório do código sem abrir a janela (com --criteria e --out)."),
         QStringLiteral("CODE")},
        {kLayoutOption,
         QCoreApplication::translate(
             "ReportCli", "Leiaute do relatório, pela posição na lista (0 = o primeiro) ou pelo "
                          "nome."),
         QStringLiteral("N"), QStringLiteral("0")},
        {kCriteriaOption,
         QCoreApplication::translate("ReportCli", "Arquivo de critérios (nome=valor por linha)."),
         QStringLiteral("FILE")},
        {kOutOption,
         QCoreApplication::translate(
             "ReportCli", "Arquivo a gravar: %1 (o formato pelo final do nome, .raw.csv é o CSV "
                          "separado por vírgula).")
             .arg(suffixList()),
         QStringLiteral("PATH")},
        {kTimeoutOption,
         QCoreApplication::translate(
             "ReportCli", "Tempo limite em segundos: o relatório é interrompido (status 4), como "
                          "por SIGINT ou SIGTERM; sem ele, nenhum limite."),
         QStringLiteral("SEGUNDOS")},
    });
}

int run(const QCommandLineParser &parser, const QStringList &moduleDirs,
        const QString &databaseError)
{
    // Created first, so messages the screen shows during the run are collected for the EAbort case
    // below.
    MessageCapture capture;

    BatchRun::Request request;
    // Trimmed and upper-cased before matching: " abc_1 " becomes "ABC_1" and passes, while 33
    // characters or a hyphen fail; the error echoes the raw value.
    request.reportCode = parser.value(kReportOption).trimmed().toUpper();
    static const QRegularExpression codePattern(QStringLiteral("^[A-Z0-9_]{1,32}$"));
    if (!codePattern.match(request.reportCode).hasMatch())
        return usage(QCoreApplication::translate(
                         "ReportCli", "Código de relatório inválido em --report: \"%1\".")
                         .arg(shownValue(parser.value(kReportOption))));
    // Given but empty ("--criteria=") counts as missing.
    if (!parser.isSet(kCriteriaOption) || parser.value(kCriteriaOption).isEmpty())
        return usage(QCoreApplication::translate("ReportCli",
                                                 "Informe o arquivo de critérios em --criteria."));
    if (!parser.isSet(kOutOption) || parser.value(kOutOption).isEmpty())
        return usage(
            QCoreApplication::translate("ReportCli", "Informe o arquivo a gravar em --out (%1).")
                .arg(suffixList()));
    const QFileInfo out(parser.value(kOutOption));
    // Only the file name is checked against the suffixes, not the folders above it.
    if (!acceptedOutput(out.fileName()))
        return usage(QStringLiteral("O arquivo de --out deve terminar em %1: \"%2\".")
                         .arg(suffixList(), shownValue(parser.value(kOutOption))));
    // A relative --out is resolved against the current directory.
    request.outPath = out.absoluteFilePath();
    int timeout = 0;
    if (parser.isSet(kTimeoutOption)) {
        bool ok = false;
        // toInt rejects "1.5" and "abc"; zero and negative values are refused, and leaving the
        // option out keeps 0, meaning no limit.
        timeout = parser.value(kTimeoutOption).trimmed().toInt(&ok);
        if (!ok || timeout <= 0)
            return usage(QCoreApplication::translate(
                             "ReportCli", "--timeout espera um número inteiro de segundos maior "
                                          "que zero: \"%1\".")
                             .arg(shownValue(parser.value(kTimeoutOption))));
    }
    request.layout = parser.value(kLayoutOption).trimmed();
    try {
        // A malformed criteria file is a usage error (status 2) and reports the loader's message.
        request.criteria = CriteriaFile::load(parser.value(kCriteriaOption));
    } catch (const ECriteriaError &e) {
        return usage(e.message());
    }

    // The output is checked before anything runs: never over the criteria file or the program,
    // never into a device, FIFO or folder. The screen's save checks the database and the
    // report definitions again when it writes.
    try {
        // Each path to protect is paired with the name the message uses for it.
        checkReportOutputPath(request.outPath,
                              {{parser.value(kCriteriaOption),
                                QCoreApplication::translate("ReportCli", "o arquivo de critérios")},
                               {QCoreApplication::applicationFilePath(),
                                QCoreApplication::translate("ReportCli", "o próprio programa")}});
    } catch (const EAppError &e) {
        printLine(stderr, e.message());
        return Failed;
    }

    // The database error is checked only after the command line, so usage errors are reported
    // first and with status 2.
    if (!databaseError.isEmpty()) {
        printLine(stderr, databaseError);
        return Failed;
    }

    int status = Failed;
    {
        // The screen module of the report: the one whose manifest names the code.
        ModuleLoader loader(moduleDirs);
        const ModuleManifest *module = loader.catalog().moduleOfReport(request.reportCode);
        // An unknown code is a usage error that lists the searched folders with native separators.
        if (!module) {
            QStringList dirs;
            for (const QString &dir : moduleDirs)
                dirs << QDir::toNativeSeparators(dir);
            return usage(QCoreApplication::translate(
                             "ReportCli", "Relatório desconhecido: %1. Nenhum módulo em %2 o "
                                          "declara.")
                             .arg(request.reportCode, dirs.join(QStringLiteral(", "))));
        }
        // Created only once a module is found; the next steps run under its signal handlers and
        // timeout.
        RunInterruption interruption(timeout, dtmDBGeral());
        try {
            loader.open(module->code);
            const BatchRun::Result result = BatchRun::run(request, capture);
            // When an interruption occurred, its reason replaces the run's own messages, and the
            // status is Failed whatever the outcome.
            if (!interruption.reason().isEmpty()) {
                // The database's own words about the cancelled statement say less than this.
                printLine(stderr, interruption.reason());
                status = Failed;
            } else {
                for (const QString &line : result.messages)
                    printLine(stderr, line);
                // The summary goes to standard output only on success; refusals and failures leave
                // it empty.
                if (result.outcome == BatchRun::Outcome::Success)
                    printLine(stdout, result.summary());
                status = statusOf(result.outcome);
            }
        } catch (const EAppError &e) {
            printLine(stderr,
                      interruption.reason().isEmpty() ? e.message() : interruption.reason());
            status = Failed;
        } catch (const EAbort &) {
            const MessageCapture::Message *error = capture.firstError();
            // Order of preference: the interruption's reason, then the first captured error, then
            // a generic text.
            printLine(stderr, !interruption.reason().isEmpty() ? interruption.reason()
                              : error
                                  ? error->text
                                  : QCoreApplication::translate(
                                        "ReportCli", "A operação foi interrompida sem mensagem."));
            status = Failed;
        }
        // Screens go before the modules that made them are unloaded. Their windows are hidden
        // first, so no focus change reaches a screen while it is being destroyed.
        if (TApplication *app = TApplication::instance()) {
            // Windows are hidden first, then the screens are destroyed, then the modules are
            // unloaded.
            for (TForm *form : app->forms())
                form->window()->hide();
            app->destroyForms();
        }
        loader.unloadAll();
    }
    // Stays Failed unless the run reached the outcome mapping.
    return status;
}

} // namespace ReportCli
