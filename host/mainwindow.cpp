/*
 * Builds the host's main window: an MDI area that holds report screens, a fixed File menu, one
 * menu entry per catalogued module placed by its menu path, a Window menu, and Help. A module
 * entry calls openScreen, which hands the code to the module loader unless the database error
 * given at construction is set. Opening a criteria file picks the active report screen, or else
 * the last one in the list. It loads the file, enters its values into that screen as a user would,
 * and completes the active control's exit. The window geometry and the last criteria folder
 * persist through UserSettings: geometry is restored at construction and saved on close.
 */
#include "mainwindow.h"

#include "Dadosgerrel.h"
#include "criteriafile.h"
#include "errors.h"
#include "moduleloader.h"
#include "screencriteria.h"
#include "usersettings.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>

namespace {

// The menu of the bar or of a parent menu with the title, made when missing.
QMenu *menuNamed(QMenuBar *bar, QMenu *parent, const QString &title)
{
    // With no parent menu the bar's top-level actions are searched; otherwise only the parent's
    // own submenus are, so equal titles under different parents stay separate menus.
    const QList<QAction *> actions = parent ? parent->actions() : bar->actions();
    // Mnemonic ampersands are removed before comparing, so an existing "&Relatórios" matches the
    // title "Relatórios".
    for (QAction *action : actions)
        if (action->menu() && action->text().remove(QLatin1Char('&')) == title)
            return action->menu();
    // A new top-level menu gets an ampersand prefix so its first letter becomes its Alt key;
    // submenus are added without one.
    return parent ? parent->addMenu(title) : bar->addMenu(QLatin1Char('&') + title);
}

} // namespace

// A non-empty databaseError makes every module entry fail with that text and replaces "Pronto" in
// the status bar.
MainWindow::MainWindow(ModuleLoader *loader, QString databaseError, QWidget *parent)
    : QMainWindow(parent)
    , m_loader(loader)
    , m_mdiArea(new QMdiArea(this))
    , m_databaseError(std::move(databaseError))
{
    setWindowTitle(QCoreApplication::translate("MainWindow", "Orçamento de Eventos"));
    setCentralWidget(m_mdiArea);
    // A screen larger than the area (a small screen, a large scale) can be scrolled into view.
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    QMenu *file = menuBar()->addMenu(QCoreApplication::translate("MainWindow", "&Arquivo"));
    QAction *openCriteria =
        file->addAction(QCoreApplication::translate("MainWindow", "&Abrir critérios..."), this,
                        &MainWindow::chooseCriteriaFile);
    openCriteria->setObjectName(QStringLiteral("actAbrirCriterios"));
    openCriteria->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    file->addSeparator();
    file->addAction(QCoreApplication::translate("MainWindow", "&Sair"), QKeySequence::Quit, qApp,
                    &QApplication::quit);
    // Module menus are added after File and before Janela and Ajuda, so they sit between them on
    // the bar.
    addModuleMenus(m_loader->catalog());

    m_windowMenu = menuBar()->addMenu(QCoreApplication::translate("MainWindow", "&Janela"));
    m_windowMenu->setObjectName(QStringLiteral("mnuJanela"));
    // Janela is rebuilt each time it is about to show, so its window list matches the sub-windows
    // open at that moment; the call below gives it content before its first showing.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MainWindow::fillWindowMenu);
    fillWindowMenu();
    QMenu *help = menuBar()->addMenu(QCoreApplication::translate("MainWindow", "A&juda"));
    help->addAction(QCoreApplication::translate("MainWindow", "&Sobre..."), this,
                    &MainWindow::showAbout);

    statusBar()->showMessage(m_databaseError.isEmpty() ? QStringLiteral("Pronto")
                                                       : m_databaseError);
    placeOnScreen();
}

void MainWindow::placeOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1000, 720);
    // Saved geometry is kept only if it restores and the whole frame fits in the available area; a
    // window saved on a screen that is now smaller or absent is resized and centred instead.
    if (restoreGeometry(UserSettings::windowGeometry()) && area.contains(frameGeometry()))
        return;
    // Room for the window frame and title, which are not part of the size.
    const QSize frame(16, 40);
    // Example: an area of 1366x728 bounds 1000x720 by 1350x688, giving 1000x688; the offsets are
    // (1366-1000-16)/2 = 175 and (728-688-40)/2 = 0.
    const QSize size = QSize(1000, 720).boundedTo(area.size() - frame);
    resize(size);
    move(area.topLeft() + QPoint((area.width() - size.width() - frame.width()) / 2,
                                 (area.height() - size.height() - frame.height()) / 2));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Saved on every close, before the base class handles the event.
    UserSettings::setWindowGeometry(saveGeometry());
    QMainWindow::closeEvent(event);
}

void MainWindow::fillWindowMenu()
{
    m_windowMenu->clear();
    QAction *cascade =
        m_windowMenu->addAction(QCoreApplication::translate("MainWindow", "&Cascata"), m_mdiArea,
                                &QMdiArea::cascadeSubWindows);
    QAction *tile =
        m_windowMenu->addAction(QCoreApplication::translate("MainWindow", "&Lado a lado"),
                                m_mdiArea, &QMdiArea::tileSubWindows);
    QAction *close = m_windowMenu->addAction(QCoreApplication::translate("MainWindow", "&Fechar"),
                                             m_mdiArea, &QMdiArea::closeActiveSubWindow);
    close->setObjectName(QStringLiteral("actFecharJanela"));
    // The screen's own window already closes with Ctrl+F4 (its system menu): here the key is
    // shown, and only taken while the menu is open, so the two never make it ambiguous.
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    close->setShortcutContext(Qt::WidgetShortcut);
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList();
    // Cascade, tile and close are enabled only while at least one sub-window exists.
    cascade->setEnabled(!windows.isEmpty());
    tile->setEnabled(!windows.isEmpty());
    close->setEnabled(!windows.isEmpty());
    if (windows.isEmpty())
        return;
    m_windowMenu->addSeparator();
    auto *group = new QActionGroup(m_windowMenu);
    // Only the first nine windows get a numbered mnemonic (&1 to &9); the tenth and later show the
    // bare title.
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow *sub = windows.at(i);
        // The title comes from the widget inside the sub-window when there is one, since that is
        // the screen's own title.
        const QString title = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
        QAction *action =
            m_windowMenu->addAction(i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(title) : title,
                                    this, [this, sub] { m_mdiArea->setActiveSubWindow(sub); });
        action->setCheckable(true);
        // The QActionGroup is exclusive by default, so only the active sub-window's entry shows as
        // checked.
        action->setChecked(sub == m_mdiArea->activeSubWindow());
        group->addAction(action);
    }
}

void MainWindow::showAbout()
{
    QMessageBox::about(this, QCoreApplication::translate("MainWindow", "Sobre"),
                       QCoreApplication::translate(
                           "MainWindow", "<b>Orçamento de Eventos</b><p>Relatórios do orçamento de "
                                         "eventos.</p><p>Qt %1</p>")
                           .arg(QString::fromLatin1(qVersion())));
}

void MainWindow::chooseCriteriaFile()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QCoreApplication::translate("MainWindow", "Abrir critérios"),
        UserSettings::criteriaFolder(),
        QCoreApplication::translate("MainWindow",
                                    "Critérios (*.txt *.ini *.crit);;Todos os arquivos (*)"));
    // A cancelled dialog returns an empty path and nothing changes.
    if (path.isEmpty())
        return;
    // The folder is remembered before loading, so the next dialog starts there even when this load
    // fails.
    UserSettings::setCriteriaFolder(QFileInfo(path).absolutePath());
    openCriteria(path);
}

bool MainWindow::openCriteria(const QString &path)
{
    return guarded([&] {
        QMdiSubWindow *sub = m_mdiArea->activeSubWindow();
        // With no active sub-window, the last one in the list becomes the target.
        if (!sub && !m_mdiArea->subWindowList().isEmpty())
            sub = m_mdiArea->subWindowList().constLast();
        // Only a TfrmDadosGerRel screen can take criteria; any other widget, or no sub-window at
        // all, raises the error below.
        auto *form = sub ? qobject_cast<TfrmDadosGerRel *>(sub->widget()) : nullptr;
        if (!form)
            throw EAppError(QCoreApplication::translate(
                "MainWindow", "Abra a tela do relatório antes de abrir um arquivo "
                              "de critérios."));
        // The target is activated before the values are entered, so they go into the visible
        // screen.
        m_mdiArea->setActiveSubWindow(sub);
        form->activateWindow();
        const CriteriaFile file = CriteriaFile::load(path);
        // A malformed file names its line; a refusal of the screen was shown by the screen.
        ScreenCriteria(form).enter(file);
        // The last control is left by the next action in a batch run; here the user sees the
        // values at once, so its exit normalises and checks it now (without the copies that
        // only leaving it makes).
        form->completeActiveExit();
        // The confirmation disappears after 5000 ms.
        statusBar()->showMessage(
            QCoreApplication::translate("MainWindow", "Critérios de '%1' carregados.")
                .arg(QFileInfo(path).fileName()),
            5000);
    });
}

void MainWindow::addModuleMenus(const ModuleCatalog &catalog)
{
    for (const ModuleManifest &module : catalog.modules()) {
        // Example: "Financeiro/Vendas/Resumo" makes the menus Financeiro and Vendas and the entry
        // Resumo; a single part "Resumo" is placed under Relatórios; empty parts from doubled
        // slashes are dropped.
        QStringList path = module.menuPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const QString entry = path.takeLast();
        if (path.isEmpty())
            path << QCoreApplication::translate("MainWindow", "Relatórios");
        QMenu *menu = nullptr;
        for (const QString &title : std::as_const(path))
            menu = menuNamed(menuBar(), menu, title);
        QAction *action =
            menu->addAction(entry, this, [this, code = module.code] { openScreen(code); });
        // The object name combines "actModule" with the code, which makes each entry findable by
        // name.
        action->setObjectName(QStringLiteral("actModule") + module.code);
    }
}

bool MainWindow::openScreen(const QString &code)
{
    return guarded([&] {
        // The stored database error is raised before the loader is asked, so no module opens
        // without a database.
        if (!m_databaseError.isEmpty())
            throw EAppError(m_databaseError);
        m_loader->open(code);
    });
}
