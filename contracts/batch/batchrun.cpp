/*
 * Runs one report through the screen that its module already opened, and reports how the run
 * ended. run checks the capture for errors raised while the screen was built, then finds the
 * screen by report code and activates its window. It selects the layout and enters the criteria
 * through ScreenCriteria, then lets the screen write the output. Every exit goes through finish,
 * which gathers the captured non-error messages before any closing text, and each exception type
 * maps to its own outcome.
 */
#include "batchrun.h"

#include "application.h"
#include "controls.h"
#include "messagecapture.h"
#include "screencriteria.h"
#include "tform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <optional>

namespace {

// Exits are raised by focus changes, which the platform reports only in the active window.
bool activate(QWidget *form)
{
    QWidget *window = form->window();
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QElapsedTimer timer;
    timer.start();
    // Waits up to 3000 ms, in 50 ms slices of event processing, for the window system to make the
    // window active.
    while (!window->isActiveWindow() && timer.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // One more unbounded pass handles events queued by the activation before the caller starts
    // entering criteria.
    QApplication::processEvents();
    return window->isActiveWindow();
}

// The layout of a position or a name; raises ECriteriaError for a name the list lacks.
int layoutIndex(BatchScreen *screen, const QString &layout)
{
    bool numeric = false;
    // Text that parses as an integer, such as "2", is returned as the position itself, and only
    // other text is looked up by name.
    const int index = layout.toInt(&numeric);
    if (numeric)
        return index;
    TComboBox *list = screen->layoutList();
    // MatchFixedString compares the whole text without regard to case.
    const int found = list->findText(layout, Qt::MatchFixedString);
    if (found >= 0)
        return found;
    QStringList names;
    // The message lists every entry as "position = name", so the user can pick either form.
    for (int i = 0; i < list->count(); ++i)
        names << QStringLiteral("%1 = %2").arg(i).arg(list->itemText(i));
    throw ECriteriaError(
        0, QCoreApplication::translate("BatchRun",
                                       "O relatório %1 não tem o leiaute \"%2\". Leiautes: %3.")
               .arg(screen->reportCode(), shownValue(layout), names.join(QStringLiteral("; "))));
}

} // namespace

QString BatchRun::Result::summary() const
{
    // Only exactly one line reads "linha", so 0 or 5 lines both read "linhas".
    return QStringLiteral("%1: %2 %3")
        .arg(QDir::toNativeSeparators(output.path))
        .arg(output.lines)
        .arg(output.lines == 1 ? QStringLiteral("linha") : QStringLiteral("linhas"));
}

BatchRun::Result BatchRun::run(const Request &request, const MessageCapture &capture)
{
    Result result;
    std::optional<ScreenCriteria> criteria;
    // Builds the result that run returns; stopped adds one more message to its own copy.
    auto finish = [&](Outcome outcome, const QString &text = {}) {
        // Warnings and information shown on the way do not stop the run, but are told.
        for (const MessageCapture::Message &m : capture.messages())
            if (!m.isError())
                result.messages << m.text;
        if (!text.isEmpty())
            result.messages << text;
        result.outcome = outcome;
        return result;
    };
    // The explanation of an action that stopped: the first message shown.
    auto stopped = [&]() {
        const MessageCapture::Message *error = capture.firstError();
        if (!error)
            return finish(Outcome::Failed,
                          QCoreApplication::translate("BatchRun", "A operação foi interrompida sem "
                                                                  "mensagem."));
        // A Failure kind means Failed, and any other error kind means Refused, since the screen
        // turned down a criterion.
        Result r = finish(error->kind == MessageCapture::Kind::Failure ? Outcome::Failed
                                                                       : Outcome::Refused,
                          error->text);
        // criteria is only set once the window is active, so a stop before that carries no line
        // reference.
        if (criteria && criteria->failedLine() > 0)
            r.messages << QCoreApplication::translate("BatchRun",
                                                      "(linha %1 do arquivo de critérios)")
                              .arg(criteria->failedLine());
        return r;
    };

    try {
        // A message while the screen was created (its report definitions) ends the run.
        if (const MessageCapture::Message *error = capture.firstError())
            return finish(Outcome::Failed, error->text);
        BatchScreen *screen = BatchScreen::ofReport(request.reportCode);
        if (!screen)
            return finish(Outcome::Failed, QCoreApplication::translate(
                                               "BatchRun", "Nenhuma tela aberta do relatório %1.")
                                               .arg(request.reportCode));
        if (!activate(screen->batchForm()))
            return finish(
                Outcome::Failed,
                QCoreApplication::translate("BatchRun", "A janela da tela %1 não pôde ser ativada.")
                    .arg(screen->screenCode()));
        // Emplaced before the layout is selected, so that stopped can read failedLine if entering
        // the criteria aborts.
        criteria.emplace(screen);
        criteria->selectLayout(layoutIndex(screen, request.layout));
        criteria->enter(request.criteria);

        result.output = screen->runInto(request.outPath);
        // The screen's action can fail by showing an error instead of throwing, so the capture is
        // checked before the output path.
        if (capture.firstError())
            return stopped();
        if (result.output.path.isEmpty())
            return finish(Outcome::Failed,
                          QCoreApplication::translate("BatchRun", "O relatório não foi gravado."));
        return finish(Outcome::Success);
    } catch (const EAbort &) {
        return stopped();
    } catch (const ECriteriaError &e) {
        return finish(Outcome::BadInput, e.message());
    } catch (const EAppError &e) {
        return finish(Outcome::Failed, e.message());
    } catch (const std::exception &e) {
        return finish(Outcome::Failed, QString::fromLocal8Bit(e.what()));
    }
}
