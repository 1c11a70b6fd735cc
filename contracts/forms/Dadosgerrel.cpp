/*
 * Runs the report screen for one report code. FormCreate loads the code's report definitions from
 * the reports directory into the combo box through the designer component rpddPadrao, and the
 * three buttons go through run() to that component's preview, print or save. runInto clicks the
 * same buttons without a user: a .png path opens the preview and saves a picture of its window,
 * and any other path sets m_saveAsPath around the save-as click and returns what that click
 * recorded in m_lastSavedPath. When m_runner is set, run() hands each action to it instead of the
 * designer. Closing during a run cancels it and closes again once the designer emits runFinished.
 */
#include "Dadosgerrel.h"

#include "application.h"
#include "componentregistry.h"
#include "criteriafile.h"
#include "errors.h"
#include "reportdesigner.h"
#include "reportexporter.h"
#include "reportpreview.h"
#include "screencriteria.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QScopeGuard>

// Lets the layout create its rpddPadrao component by the class name TReportDesignerDialog; the
// constructor calls this each time a form is built.
void registerFormsComponents()
{
    ComponentRegistry::registerObject(
        QStringLiteral("TReportDesignerDialog"),
        [](QObject *parent) -> QObject * { return new TReportDesignerDialog(parent); });
}

TfrmDadosGerRel::TfrmDadosGerRel(QWidget *parent)
    : TForm(parent)
{
    registerFormsComponents();
}

TfrmDadosGerRel::~TfrmDadosGerRel() = default;

QList<TForm::StoredLayout> TfrmDadosGerRel::layoutChain() const
{
    // A single layout: the .ui resource paired with its .json companion.
    return {{QStringLiteral(":/forms/Dadosgerrel.ui"), QStringLiteral(":/forms/Dadosgerrel.json")}};
}

void TfrmDadosGerRel::collectHandlers(HandlerTable &table)
{
    // Each handler name is bound to a lambda capturing this, so the layout's events call into this
    // instance.
    table.add(QStringLiteral("FormCreate"), TNotifyEvent([this](QObject *s) { FormCreate(s); }));
    table.add(QStringLiteral("FormClose"),
              TCloseEvent([this](QObject *s, TCloseAction &a) { FormClose(s, a); }));
    table.add(QStringLiteral("sbtPreviewClick"),
              TNotifyEvent([this](QObject *s) { sbtPreviewClick(s); }));
    table.add(QStringLiteral("sbtPrintClick"),
              TNotifyEvent([this](QObject *s) { sbtPrintClick(s); }));
    table.add(QStringLiteral("sbtSalvarComoClick"),
              TNotifyEvent([this](QObject *s) { sbtSalvarComoClick(s); }));
}

void TfrmDadosGerRel::loaded()
{
    // Resolves each named layout component into its member pointer; the handlers and runInto use
    // these pointers afterwards.
    lblCodTela = component<TLabel>(QStringLiteral("lblCodTela"));
    grbDadosRel = component<TGroupBox>(QStringLiteral("grbDadosRel"));
    bvlSeparator = component<TBevel>(QStringLiteral("bvlSeparator"));
    panRelat = component<TPanel>(QStringLiteral("panRelat"));
    cbbReportNames = component<TComboBox>(QStringLiteral("cbbReportNames"));
    panMenu = component<TPanel>(QStringLiteral("panMenu"));
    lblCodRel = component<TLabel>(QStringLiteral("lblCodRel"));
    sbtPreview = component<TButtonFlat>(QStringLiteral("sbtPreview"));
    sbtPrint = component<TButtonFlat>(QStringLiteral("sbtPrint"));
    sbtSalvarComo = component<TButtonFlat>(QStringLiteral("sbtSalvarComo"));
    msgPadrao = component<TMessages>(QStringLiteral("msgPadrao"));
    rpddPadrao = component<TReportDesignerDialog>(QStringLiteral("rpddPadrao"));
    // The formats come from the report exporters.
    if (sbtSalvarComo)
        sbtSalvarComo->setToolTip(
            QCoreApplication::translate("TfrmDadosGerRel", "Salvar o relatório como %1 (Ctrl+S)")
                .arg(ReportExporters::suffixText()));

    // Parented to the form and added to it, with a shortcut context limited to the form and its
    // children, so Ctrl+Shift+S only acts while focus is inside this screen.
    auto *saveCriteriaAction =
        new QAction(QCoreApplication::translate("TfrmDadosGerRel", "Salvar critérios..."), this);
    saveCriteriaAction->setObjectName(QStringLiteral("actSalvarCriterios"));
    saveCriteriaAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    saveCriteriaAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(saveCriteriaAction, &QAction::triggered, this,
            [this] { guarded([this] { salvarCriteriosClick(); }); });
    addAction(saveCriteriaAction);
}

void TfrmDadosGerRel::saveCriteria(const QString &path)
{
    // Writes the criteria currently on the screen to path, in the form ScreenCriteria produces.
    ScreenCriteria(this).current().save(path);
}

void TfrmDadosGerRel::bindPickList(const TButtonFlat *listButton, const QString *list)
{
    // Stores the pointer, not a copy; pickedList reads through it later, so the string must
    // outlive the binding, and binding the same button again replaces the earlier entry.
    m_pickLists.insert(listButton, list);
}

std::optional<QString> TfrmDadosGerRel::pickedList(const TButtonFlat *listButton) const
{
    // value() gives null for a button never bound, which becomes nullopt; a bound button yields
    // the string's content at the moment of the call.
    const QString *list = m_pickLists.value(listButton);
    if (!list)
        return std::nullopt;
    return *list;
}

QString TfrmDadosGerRel::reportCode() const
{
    return lblCodRel->text();
}

QString TfrmDadosGerRel::screenCode() const
{
    return lblCodTela->text();
}

BatchScreen::Output TfrmDadosGerRel::runInto(const QString &path)
{
    // The suffix test ignores case, so "out/r.PNG" selects the preview button and "out/r.csv"
    // selects save-as.
    const bool picture = path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    TButtonFlat *button = picture ? sbtPreview : sbtSalvarComo;
    // A screen whose chosen button is missing or has no click handler cannot produce this output,
    // so the batch run stops with an error naming the screen.
    if (!button || !button->OnClick)
        throw EAppError(
            QCoreApplication::translate("TfrmDadosGerRel", "A tela %1 não tem a ação de %2.")
                .arg(screenCode(),
                     picture ? QStringLiteral("visualizar")
                             : QCoreApplication::translate("TfrmDadosGerRel", "salvar como")));
    if (!picture) {
        // The screen's own handler: its checks, then the base action writing to the path.
        const QString asked = std::exchange(m_saveAsPath, path);
        const auto restore = qScopeGuard([&] { m_saveAsPath = asked; });
        // Cleared first so that an empty m_lastSavedPath after the click means the handler wrote
        // nothing, for example because one of its checks refused; the line count is then reported
        // as -1.
        m_lastSavedPath.clear();
        button->OnClick(button);
        return {m_lastSavedPath, m_lastSavedPath.isEmpty() ? -1 : rpddPadrao->lastLineCount()};
    }

    // A picture of the preview as the user would see it: the screen's own preview action,
    // then its window once the whole report is read and the first page painted.
    ReportPreviewDialog *before = rpddPadrao->lastPreview();
    button->OnClick(button);
    ReportPreviewDialog *preview = rpddPadrao->lastPreview();
    // No new window means the handler produced no preview, and the caller gets an empty output.
    if (!preview || preview == before)
        return {};
    QElapsedTimer settle;
    settle.start();
    // Waits at least 1.5 s, then up to 30 s while the window is still reading, processing events
    // in 50 ms slices; a report that finishes reading at 4 s is grabbed at about 4 s, and one
    // still reading at 30 s is grabbed as it stands.
    while (settle.elapsed() < 1500 || (preview->isReading() && settle.elapsed() < 30000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The picture is the window's current rendering, written in the format implied by the path's
    // suffix.
    if (!preview->grab().save(path))
        throw EAppError(QCoreApplication::translate("TfrmDadosGerRel",
                                                    "Não foi possível gravar o arquivo \"%1\".")
                            .arg(QDir::toNativeSeparators(path)));
    return {path, rpddPadrao->lastLineCount()};
}

void TfrmDadosGerRel::salvarCriteriosClick()
{
    // The report code supplies the dialog title and the proposed name; for code R01 the proposed
    // name is "R01-criterios.txt".
    const QString code = lblCodRel->text();
    const QString path = QFileDialog::getSaveFileName(
        this,
        QCoreApplication::translate("TfrmDadosGerRel", "Salvar critérios do relatório %1")
            .arg(code),
        QStringLiteral("%1-criterios.txt").arg(code),
        QCoreApplication::translate("TfrmDadosGerRel",
                                    "Critérios de relatório (*.txt);;Todos os arquivos (*)"));
    // An empty path is a cancelled dialog: nothing is written and no message is shown.
    if (path.isEmpty())
        return;
    saveCriteria(path);
    // The confirmation includes a command line built from the code, the selected layout index and
    // the saved path, so the same report can be generated without opening the window.
    messagePresenter()->show(
        MessagePresenter::Kind::Information,
        QCoreApplication::translate(
            "TfrmDadosGerRel",
            "Critérios gravados em '%1'.\n\nPara gerar o relatório sem a janela:\n%2")
            .arg(QDir::toNativeSeparators(path),
                 commandLineHint(code, cbbReportNames->currentIndex(), path)));
}

QString TfrmDadosGerRel::reportsDirectory()
{
    const TApplication *app = TApplication::instance();
    // With no TApplication instance the directory is empty, and loadDefinitions receives an empty
    // directory.
    return app ? app->settings().reportsDirectory : QString();
}

void TfrmDadosGerRel::FormCreate(QObject *)
{
    // The layout list of the report code, standard layout first and selected.
    cbbReportNames->clear();
    const QString code = lblCodRel->text();
    const QString dir = reportsDirectory();
    // The error is kept so that every later action can repeat it through selectedReport, not only
    // this first load.
    m_definitionsError.clear();
    try {
        // Either exception leaves the combo box empty, because loadDefinitions clears its list
        // before it reads the files.
        cbbReportNames->addItems(rpddPadrao->loadDefinitions(code, dir));
    } catch (const EReportNotFound &) {
        m_definitionsError = FormatMsg(msgPadrao->Msg(QStringLiteral("Arq_Rel_Err")),
                                       {code, QDir::toNativeSeparators(dir)});
    } catch (const EAppError &e) {
        m_definitionsError = e.message(); // names the file and the fault
    }
    if (!m_definitionsError.isEmpty())
        MensErro(m_definitionsError, false);
    // The first layout is selected only when at least one was loaded; otherwise the index stays
    // -1, which selectedReport rejects.
    if (cbbReportNames->count() > 0)
        cbbReportNames->setCurrentIndex(0);
}

void TfrmDadosGerRel::FormClose(QObject *, TCloseAction &Action)
{
    // isRunning also counts preview windows that are still reading, not only an action in
    // progress.
    if (rpddPadrao->isRunning()) {
        // Closing during a run cancels it and closes once the run has wound down.
        Action = TCloseAction::caNone;
        connect(
            rpddPadrao, &TReportDesignerDialog::runFinished, this, [this] { close(); },
            Qt::SingleShotConnection);
        rpddPadrao->cancel();
        return;
    }
    Action = TCloseAction::caFree;
}

int TfrmDadosGerRel::selectedReport()
{
    // Without definitions every action repeats what went wrong when they were loaded.
    if (rpddPadrao->count() == 0)
        MensErro(m_definitionsError.isEmpty()
                     ? FormatMsg(msgPadrao->Msg(QStringLiteral("Arq_Rel_Err")),
                                 {lblCodRel->text(), QDir::toNativeSeparators(reportsDirectory())})
                     : m_definitionsError,
                 true);
    const int index = cbbReportNames->currentIndex();
    // Rejects both -1 (nothing selected) and an index beyond the definitions, which can happen
    // when the combo box holds items the designer does not have.
    if (index < 0 || index >= rpddPadrao->count())
        MensErro(QCoreApplication::translate("TfrmDadosGerRel", "Selecione um relatório."), true);
    return index;
}

void TfrmDadosGerRel::run(ReportAction action)
{
    const int index = selectedReport();
    // m_runner, when set, receives the action and the checked index instead of the designer
    // component.
    if (m_runner) {
        m_runner(action, index);
        return;
    }
    switch (action) {
    case ReportAction::Preview:
        rpddPadrao->Preview(index, this);
        break;
    case ReportAction::Print:
        rpddPadrao->Print(index, this);
        break;
    case ReportAction::SaveAs:
        // An empty m_saveAsPath, as on an ordinary click, makes the designer ask for a path; the
        // returned path is empty when nothing was saved, and runInto reads it from
        // m_lastSavedPath.
        m_lastSavedPath = rpddPadrao->SaveAs(index, this, m_saveAsPath);
        break;
    }
}

void TfrmDadosGerRel::sbtPreviewClick(QObject *)
{
    run(ReportAction::Preview);
}

void TfrmDadosGerRel::sbtPrintClick(QObject *)
{
    run(ReportAction::Print);
}

void TfrmDadosGerRel::sbtSalvarComoClick(QObject *)
{
    run(ReportAction::SaveAs);
}
