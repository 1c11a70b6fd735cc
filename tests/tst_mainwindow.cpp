// The host's main window as a user meets it: a screen opens wholly inside the MDI area, the
// "Janela" menu lists the open screens, Ctrl+F4 closes the active one, and a criteria file
// opened from "Arquivo" fills the active screen.
#include "Dadosgerrel.h"
#include "application.h"
#include "controls.h"
#include "mainwindow.h"
#include "moduleloader.h"
#include "testsupport.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

// Fixture for the host's main window; the database, application and presenter live for the whole
// run, while the loader and window are rebuilt before each test and torn down after it, so every
// test starts with an empty MDI area.
class tst_MainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Holds the two branch rows inserted in initTestCase(); the criteria test finds branch '0002'
    // (Campinas) by typing 2.
    std::unique_ptr<TempSqliteDb> m_db;
    std::unique_ptr<TApplication> m_app;
    // Collects messages shown by the host; cleared in init() so a failure report lists only the
    // current test's messages.
    std::unique_ptr<RecordingPresenter> m_presenter;
    std::unique_ptr<ModuleLoader> m_loader;
    // Declared after the loader it is built with, and reset explicitly in cleanup() before the
    // loader unloads its modules.
    std::unique_ptr<MainWindow> m_window;

    // Matches on the menu title with '&' mnemonics stripped, so "&Janela" is found as "Janela";
    // top-level actions without a menu are skipped, and nullptr means no menu matched.
    QMenu *menuTitled(const QString &title)
    {
        for (QAction *top : m_window->menuBar()->actions())
            if (top->menu() && top->menu()->title().remove(QLatin1Char('&')) == title)
                return top->menu();
        return nullptr;
    }

    // Opens screen KMB61200 and returns the widget of the first subwindow cast to the screen type;
    // nullptr when opening fails, no subwindow exists or the widget is another type. It takes
    // first(), not the newest, so it assumes the area was empty beforehand.
    TfrmDadosGerRel *openScreen()
    {
        if (!m_window->openScreen(QStringLiteral("KMB61200")))
            return nullptr;
        const QList<QMdiSubWindow *> windows = m_window->mdiArea()->subWindowList();
        return windows.isEmpty() ? nullptr
                                 : qobject_cast<TfrmDadosGerRel *>(windows.first()->widget());
    }

private slots:
    // Runs once; the config file is written into the temporary directory before the application is
    // told to use it.
    void initTestCase()
    {
        m_db = std::make_unique<TempSqliteDb>();
        m_db->exec(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES "
                                  "('0001', 'Matriz'), ('0002', 'Campinas')"));
        const QString config = writeHostConfig(m_dir.filePath(QStringLiteral("kmb.ini")));
        m_app = std::make_unique<TApplication>();
        m_app->setConfigFile(config);
        m_presenter = std::make_unique<RecordingPresenter>();
    }

    // Runs before every test: a fresh loader and window, the window's MDI area handed to the
    // application, and a wait until the window is exposed so later geometry checks measure a real
    // layout.
    void init()
    {
        m_loader = std::make_unique<ModuleLoader>(QStringList{moduleDir()});
        m_window = std::make_unique<MainWindow>(m_loader.get(), QString());
        m_app->setMdiArea(m_window->mdiArea());
        m_window->resize(900, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_presenter->clear();
    }

    // The order matters: forms are destroyed and the area detached while the window still exists,
    // and the window goes before the loader unloads the module libraries.
    void cleanup()
    {
        m_app->destroyForms();
        m_app->setMdiArea(nullptr);
        m_window.reset();
        m_loader->unloadAll();
        m_loader.reset();
    }

    // Tears down in reverse order of creation in initTestCase().
    void cleanupTestCase()
    {
        m_presenter.reset();
        m_app.reset();
        m_db.reset();
    }

    // The designed position, moved just enough to lie inside the area; the top left corner
    // when the area is smaller than the screen.
    void screenInsideTheArea_data()
    {
        // Size the main window is resized to before the screen opens.
        QTest::addColumn<QSize>("window");
        // True when the whole subwindow must lie inside the viewport; false when it is expected at
        // the top left corner instead.
        QTest::addColumn<bool>("fits");
        QTest::newRow("room enough") << QSize(900, 700) << true;
        QTest::newRow("designed place too far") << QSize(600, 480) << true;
        QTest::newRow("area smaller than the screen") << QSize(300, 250) << false;
    }
    void screenInsideTheArea()
    {
        QFETCH(QSize, window);
        QFETCH(bool, fits);
        // Events are processed so the MDI viewport takes its new size before the screen is placed.
        m_window->resize(window);
        QCoreApplication::processEvents();
        TfrmDadosGerRel *screen = openScreen();
        QVERIFY(screen);
        auto *sub = qobject_cast<QMdiSubWindow *>(screen->parentWidget());
        QVERIFY(sub);
        // The viewport's own coordinates, which is where the subwindow geometry is expressed.
        const QRect area(QPoint(0, 0), m_window->mdiArea()->viewport()->size());
        if (fits) {
            // On failure the message shows position and size against the area, e.g. "620,40
            // 500x400 in 580x440".
            QVERIFY2(area.contains(sub->geometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                    .arg(sub->x())
                                    .arg(sub->y())
                                    .arg(sub->width())
                                    .arg(sub->height())
                                    .arg(area.width())
                                    .arg(area.height())));
        } else {
            QCOMPARE(sub->pos(), QPoint(0, 0));
        }
    }

    // With no screen open the close action starts disabled; once a screen is open and the menu
    // refreshes, it is enabled with Ctrl+F4 and the menu lists that screen, checked as active.
    void windowMenuAndCtrlF4()
    {
        QMenu *windowMenu = menuTitled(QStringLiteral("Janela"));
        QVERIFY(windowMenu);
        auto *close = m_window->findChild<QAction *>(QStringLiteral("actFecharJanela"));
        QVERIFY(close);
        QVERIFY(!close->isEnabled());
        TfrmDadosGerRel *screen = openScreen();
        QVERIFY(screen);
        // Emitting aboutToShow makes the menu rebuild its entries as it would when the user opens
        // it.
        emit windowMenu->aboutToShow();
        // Looked up again after the rebuild rather than reusing the earlier pointer.
        close = m_window->findChild<QAction *>(QStringLiteral("actFecharJanela"));
        QVERIFY(close->isEnabled());
        QCOMPARE(close->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F4));
        QStringList entries;
        // Only checkable actions are collected, which are the per-window entries; the active one
        // is suffixed " *".
        for (QAction *a : windowMenu->actions())
            if (a->isCheckable())
                entries << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        QCOMPARE(entries, QStringList{"&1 Relação de Fornecedores do Orçamento *"});
        // Ctrl+F4 from inside the screen closes it.
        m_window->activateWindow();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        screen->findChild<TMaskEdit *>(QStringLiteral("medCDFilial"))->setFocus();
        // Any "Ambiguous shortcut" warning from here on fails the test, so a second binding of
        // Ctrl+F4 cannot pass unnoticed.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Ambiguous shortcut")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
        // Polled because closing the subwindow may complete only after further events.
        QTRY_VERIFY(m_window->mdiArea()->subWindowList().isEmpty());
    }

    void criteriaFileIntoTheActiveScreen()
    {
        TfrmDadosGerRel *screen = openScreen();
        QVERIFY(screen);
        const QString path = m_dir.filePath(QStringLiteral("criterios.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Two criteria: branch 2 and the lower budget bound 15.
        file.write("filial=2\norcamento_de=15\n");
        file.close();
        // The window must be active so the screen receiving the criteria is the active subwindow.
        m_window->activateWindow();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // On failure the presenter's messages explain why the file was refused.
        QVERIFY2(m_window->openCriteria(path), qPrintable(m_presenter->texts().join('\n')));
        // Entered as a user types them: normalised by the screen's own exits.
        QCOMPARE(screen->findChild<QLineEdit *>(QStringLiteral("medCDFilial"))->text(),
                 QStringLiteral("0002"));
        // The budget number is zero-padded to ten digits: 15 becomes 0000000015.
        QCOMPARE(screen->findChild<QLineEdit *>(QStringLiteral("medDeOrc"))->text(),
                 QStringLiteral("0000000015"));
        // The branch name is looked up from the FILIAL row '0002' inserted in initTestCase().
        QCOMPARE(screen->findChild<QLineEdit *>(QStringLiteral("edtNmFilial"))->text(),
                 QStringLiteral("Campinas"));
    }
};

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
