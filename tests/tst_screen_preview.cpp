// The preview window as a user reads it: the status line in words, the zoom box telling the
// zoom in use, and finding a text on the pages regardless of case and accents.
#include "reportdesigner.h"
#include "reportpreview.h"
#include "reportrender.h"
#include "screenfixture.h"

#include <QComboBox>
#include <QLineEdit>

class tst_ScreenPreview : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture> fx;
    // The screen under test; init sets it from the fixture's open, and every test and cleanup
    // reach the preview through it.
    TfrmRelForn *form = nullptr;

    // Budgets of branch 0001 with items of the given suppliers, then the screen's preview.
    ReportPreviewDialog *preview(int budgets)
    {
        // Each budget gets a ten-digit zero-padded number, so b = 0 gives "0000000001" and b = 39
        // gives "0000000040". Each budget has two items, for suppliers F002 and F001.
        for (int b = 0; b < budgets; ++b) {
            const QString number = QString::number(b + 1).rightJustified(10, QLatin1Char('0'));
            fx->db->exec(QStringLiteral("INSERT INTO ORCAEVENTO VALUES ('0001', '%1', "
                                        "'2025-05-05', 'C001', '001')")
                             .arg(number));
            fx->db->exec(QStringLiteral("INSERT INTO ITORCAEVENTO VALUES ('0001', '%1', 1, '001', "
                                        "'F002', 'P1', 1, 2), ('0001', '%1', 2, '002', 'F001', "
                                        "'P2', 3, 4.5)")
                             .arg(number));
        }
        // The branch field is focused and filled as a user would, and only then is the preview
        // button clicked.
        form->medCDFilial->setFocus();
        form->medCDFilial->setText(QStringLiteral("0001"));
        form->sbtPreview->click();
        // The dialog is taken from the report component after the click. If none was made, the
        // null falls through to the caller's QVERIFY.
        ReportPreviewDialog *dialog = form->rpddPadrao->lastPreview();
        if (dialog) {
            dialog->show();
            QElapsedTimer timer;
            timer.start();
            // Polls every 10 ms while the dialog is still reading, for at most 20 seconds. A
            // dialog still reading after that yields nullptr, so no test runs against a half-read
            // report.
            while (dialog->isReading() && timer.elapsed() < 20000)
                QTest::qWait(10);
            if (dialog->isReading())
                return nullptr;
            // The dialog is made the active window and waited on, since the tests send key clicks
            // such as Ctrl+F and Ctrl++ to it. If activation never comes, nullptr is returned.
            dialog->activateWindow();
            QApplication::setActiveWindow(dialog);
            if (!QTest::qWaitForWindowActive(dialog))
                return nullptr;
        }
        return dialog;
    }

private slots:
    void init()
    {
        // Each test function gets a new fixture and a freshly opened screen.
        fx = std::make_unique<ScreenFixture>();
        form = fx->open();
    }
    void cleanup()
    {
        // The last preview is deleted before the fixture is reset, while the form is still there
        // to reach it.
        if (ReportPreviewDialog *dialog = form->rpddPadrao->lastPreview())
            delete dialog;
        fx.reset();
    }

    void statusInWords_data()
    {
        QTest::addColumn<int>("budgets");
        QTest::addColumn<QString>("pages");
        // One budget gives a single page and 40 budgets give several. The status must end with the
        // matching words and never pair 1 with a plural, such as " 1 páginas" or " 1 linhas".
        QTest::newRow("one page") << 1 << "em 1 página.";
        QTest::newRow("several pages") << 40 << "páginas.";
    }
    void statusInWords()
    {
        QFETCH(int, budgets);
        QFETCH(QString, pages);
        ReportPreviewDialog *dialog = preview(budgets);
        QVERIFY(dialog);
        const QString status = dialog->statusText();
        QVERIFY2(status.endsWith(pages), qPrintable(status));
        QVERIFY2(!status.contains(QStringLiteral(" 1 páginas")), qPrintable(status));
        QVERIFY2(!status.contains(QStringLiteral(" 1 linhas")), qPrintable(status));
    }

    void zoomBoxTellsTheZoom()
    {
        ReportPreviewDialog *dialog = preview(1);
        QVERIFY(dialog);
        // A fresh preview opens fitted to the page width, and the box names that mode instead of a
        // percentage.
        QCOMPARE(dialog->zoomBox()->currentText(), QStringLiteral("Largura da página"));
        const qreal fitted = dialog->pageView()->zoom();
        // Ctrl++ zooms in, and the box then shows the zoom rounded to a whole percent, so a zoom
        // of 1.25 reads "125%".
        QTest::keyClick(dialog->pageView(), Qt::Key_Plus, Qt::ControlModifier);
        QVERIFY(dialog->pageView()->zoom() > fitted);
        QCOMPARE(dialog->zoomBox()->currentText(),
                 QStringLiteral("%1%").arg(qRound(dialog->pageView()->zoom() * 100)));
        // A zoom typed in the box.
        dialog->zoomBox()->lineEdit()->selectAll();
        // Typing "130" and pressing Return sets the zoom to 1.3, checked by rounding zoom * 100.
        QTest::keyClicks(dialog->zoomBox()->lineEdit(), QStringLiteral("130"));
        QTest::keyClick(dialog->zoomBox()->lineEdit(), Qt::Key_Return);
        QCOMPARE(qRound(dialog->pageView()->zoom() * 100), 130);
        QCOMPARE(dialog->zoomBox()->currentText(), QStringLiteral("130%"));
        // Text that is no zoom gives way to the zoom in use.
        dialog->zoomBox()->lineEdit()->selectAll();
        // After text that is not a number, the zoom stays at 130% and the box text returns to it.
        QTest::keyClicks(dialog->zoomBox()->lineEdit(), QStringLiteral("abc"));
        QTest::keyClick(dialog->zoomBox()->lineEdit(), Qt::Key_Return);
        QCOMPARE(dialog->zoomBox()->currentText(), QStringLiteral("130%"));
    }

    void findText_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("holding"); // what the found text holds; empty: not found
        // Rows cover case and accent folding both ways. The unaccented term finds the accented
        // name, the upper-case term finds mixed case, and the accented term finds itself.
        QTest::newRow("without accents, lower case") << "jose da silva"
                                                     << "José da Silva";
        QTest::newRow("upper case") << "ALEGRIA"
                                    << "Buffet Alegria Ltda";
        QTest::newRow("with accents") << "Decoração"
                                      << "Decoração";
        QTest::newRow("nowhere") << "inexistente"
                                 << "";
    }
    void findText()
    {
        QFETCH(QString, term);
        QFETCH(QString, holding);
        ReportPreviewDialog *dialog = preview(1);
        QVERIFY(dialog);
        // Ctrl+F shows the find box, and focus may reach it only after the event loop turns, hence
        // QTRY_VERIFY.
        QTest::keyClick(dialog, Qt::Key_F, Qt::ControlModifier);
        QLineEdit *box = dialog->findText();
        QVERIFY(box->isVisible());
        QTRY_VERIFY(box->hasFocus());
        box->insert(term); // keyClicks takes ASCII only
        QTest::keyClick(box, Qt::Key_Return);
        const ReportTextFinder::Match found = dialog->lastFound();
        if (holding.isEmpty()) {
            // With no match, both the result and the view report page -1.
            QCOMPARE(found.page, -1);
            QCOMPARE(dialog->pageView()->highlightedPage(), -1);
            return;
        }
        // With one budget the report has a single page, so the match is on page 0. The view must
        // highlight the same box the dialog reports.
        QCOMPARE(found.page, 0);
        QCOMPARE(dialog->pageView()->highlightedPage(), 0);
        QCOMPARE(dialog->pageView()->highlightedBox(), found.box);
        // The box found is the box of a text holding the term.
        ReportTextFinder finder(dialog->document());
        // A second finder lists page 0's texts with their boxes. The text whose box equals the
        // found box must contain the expected text, compared exactly rather than folded.
        bool inside = false;
        for (const auto &[text, box] : finder.pageTexts(0))
            if (box == found.box)
                inside = text.contains(holding);
        QVERIFY(inside);
        // The box lies on the page.
        QVERIFY(QRectF(QPointF(0, 0), dialog->document()->pageSize()).contains(found.box));
    }

    void findGoesOnAndBack()
    {
        ReportPreviewDialog *dialog = preview(40);
        QVERIFY(dialog);
        ReportTextFinder finder(dialog->document());
        // Every budget's supplier line: the places in order, then round to the first.
        ReportTextFinder::Match first = finder.find(QStringLiteral("jose"), {}, true);
        QCOMPARE(first.page, 0);
        ReportTextFinder::Match at = first;
        QList<int> pages{at.page};
        // Each of 39 further forward searches, one per remaining budget, must land later: on a
        // later page, or lower on the same page. The 40th place must lie past page 0.
        for (int i = 0; i < 39; ++i) {
            const ReportTextFinder::Match next = finder.find(QStringLiteral("jose"), at, true);
            QVERIFY(next.page > at.page || (next.page == at.page && next.box.top() > at.box.top()));
            at = next;
            pages << at.page;
        }
        QVERIFY(pages.last() > 0);
        // One more forward search from the last place wraps round to the first. A backward search
        // from the first wraps round to the last.
        const ReportTextFinder::Match round = finder.find(QStringLiteral("jose"), at, true);
        QCOMPARE(round.page, first.page);
        QCOMPARE(round.box, first.box);
        // And back again.
        const ReportTextFinder::Match back = finder.find(QStringLiteral("jose"), first, false);
        QCOMPARE(back.page, at.page);
        QCOMPARE(back.box, at.box);
    }
};

// QTEST_MAIN builds the application object and runs every private slot as a test, with init and
// cleanup around each.
QTEST_MAIN(tst_ScreenPreview)
#include "tst_screen_preview.moc"
