// The five pick-list criteria: radio buttons, list buttons, F9, the pick-list strings and the
// display texts of the lookup fields.
#include "mask.h"
#include "pesquisalista.h"
#include "screenfixture.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

// Names of everything that makes up one pick-list criterion, so the same test can be run for each
// of the five.
struct Instance
{
    const char *listRadio;
    const char *allRadio;
    const char *button;
    const char *query;
    const char *table;
    const char *title;
    const char *emptyText;
    // Points at the global pick-list string of the criterion; it outlives the form, so cleanup
    // clears it after each test.
    QString *list;
};

// The product criterion is last, at index 4, and needs the product layout before its controls are
// enabled.
const Instance kInstances[] = {
    {"rbtLisForn", "rbtTdsForn", "sbtFornecedor", "qryPesqFornecedor", "FORNECEDOR", "Fornecedor",
     "Fornecedor não cadastrado.", &LisForn},
    {"rbtLisCli", "rbtTdsCli", "sbtCliente", "qryPesqCliente", "CLIENTE", "Cliente",
     "Cliente não cadastrado.", &LisCli},
    {"rbtLisEvento", "rbtTdsEvento", "sbtEvento", "qryPesqEvento", "TIPOEVENTO", "Tipo de Evento",
     "Tipo de evento não cadastrado.", &LisEvento},
    {"rbtLisServ", "rbtTdsServ", "sbtServico", "qryPesqServico", "TIPOSERVEVEN", "Tipo de Serviço",
     "Tipo de serviço não cadastrado.", &LisServ},
    {"rbtLisProd", "rbtTdsProd", "sbtProduto", "qryProduto", "PRODUTO", "Produto",
     "Produto deve ser informado.", &LisProd},
};

// What the pick list showed when the test answered it.
struct Seen
{
    QString title;
    QStringList headings;
    QStringList firstColumn;
    // Rows already checked when the list opened, before the test checks its own rows.
    int checked = 0;
};

// Answers the next pick list: checks the given rows (or none) and presses OK, or cancels.
void answerPickList(Seen *seen, QList<int> rows, bool ok)
{
    // The timer is started before the click that opens the modal list and fires inside the
    // dialog's own event loop; it lives on the heap and deletes itself once it has answered.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, seen, rows, ok] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(w);
            // Other top-level windows are skipped, so the timer keeps polling until the visible
            // pick-list dialog appears.
            if (!dialog || !dialog->isVisible() ||
                dialog->objectName() != QLatin1String("PesquisaListaDialog"))
                continue;
            // Stopped first so that one timer answers one list only.
            timer->stop();
            timer->deleteLater();
            auto *view = dialog->findChild<QTableView *>(QStringLiteral("resultView"));
            QAbstractItemModel *model = view->model();
            seen->title = dialog->windowTitle();
            // Headings, the first column and the pre-checked count are recorded before the test's
            // own rows are checked, so checked shows what the dialog restored.
            for (int c = 0; c < model->columnCount(); ++c)
                seen->headings << model->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < model->rowCount(); ++r) {
                seen->firstColumn << model->index(r, 0).data().toString();
                if (model->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                    ++seen->checked;
            }
            // The given rows are checked in column 0 and the dialog is then closed with OK or
            // Cancel, which ends the click that opened it.
            for (int r : rows)
                model->setData(model->index(r, 0), Qt::Checked, Qt::CheckStateRole);
            dialog
                ->findChild<QPushButton *>(ok ? QStringLiteral("okButton")
                                              : QStringLiteral("cancelButton"))
                ->click();
            return;
        }
    });
    timer->start();
}

} // namespace

// Each slot gets a new screen from init; cleanup also empties the five global pick-list strings,
// which survive the form.
class tst_ScreenPickLists : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture> fx;
    TfrmRelForn *form = nullptr;

    const Instance &instance(int i) { return kInstances[i]; }
    template <class T>
    T *get(const char *name)
    {
        // Components are looked up by name from the instance table, as the screen's own code does.
        return form->component<T>(QString::fromLatin1(name));
    }
    QString focusName()
    {
        // Maps the focused widget to its form control, giving an empty name when nothing on the
        // form has the focus.
        QWidget *c = form->controlOf(QApplication::focusWidget());
        return c ? c->objectName() : QString();
    }
    void showProducts()
    {
        // Index 1 plus ValidaRel brings in the product layout; index 0 plus ValidaRel goes back.
        form->cbbReportNames->setCurrentIndex(1);
        form->ValidaRel();
    }

private slots:
    void init()
    {
        fx = std::make_unique<ScreenFixture>();
        form = fx->open();
    }

    // The search button opens from its edit with F2 or Alt+Down (its tooltip says so); the
    // same keys elsewhere open nothing.
    void searchKey_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        // Only the branch code edit has the search button, so only there do F2 and Alt+Down open a
        // dialog.
        QTest::newRow("F2 in the branch code") << "medCDFilial" << int(Qt::Key_F2) << 0 << true;
        QTest::newRow("Alt+Down in the branch code")
            << "medCDFilial" << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
        QTest::newRow("F2 in a budget number") << "medDeOrc" << int(Qt::Key_F2) << 0 << false;
    }
    void searchKey()
    {
        QFETCH(QString, edit);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        auto *widget = form->findChild<QWidget *>(edit);
        QVERIFY(widget);
        widget->setFocus();
        QString opened;
        QTimer timer;
        timer.setInterval(20);
        // Polls for any modal dialog, records its title and rejects it, so a key that opens a
        // dialog does not block the test.
        connect(&timer, &QTimer::timeout, this, [&] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                opened = dialog->windowTitle();
                dialog->reject();
            }
        });
        timer.start();
        QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The wait gives the 20 ms timer several chances to find and close a dialog.
        QTest::qWait(100);
        QCOMPARE(!opened.isEmpty(), opens);
        if (opens)
            QCOMPARE(opened, QStringLiteral("Filial"));
    }
    void cleanup()
    {
        fx.reset();
        // Strings set by one test would otherwise reach the next, since the form that uses them is
        // rebuilt but the strings are not.
        for (const Instance &i : kInstances)
            i.list->clear();
    }

    void instances_data()
    {
        // One row per instance, named by its dialog title, shared by the tests that run for every
        // criterion.
        QTest::addColumn<int>("index");
        for (int i = 0; i < 5; ++i)
            QTest::newRow(kInstances[i].title) << i;
    }

    void radiosSwitchTheListButtonOnly_data() { instances_data(); }
    void radiosSwitchTheListButtonOnly()
    {
        QFETCH(int, index);
        const Instance &in = instance(index);
        if (index == 4)
            showProducts();
        *in.list = QStringLiteral("[\"X\"]");
        get<TRadioButton>(in.listRadio)->click();
        QVERIFY(get<TButtonFlat>(in.button)->isEnabled());
        get<TRadioButton>(in.allRadio)->click();
        QVERIFY(!get<TButtonFlat>(in.button)->isEnabled());
        QCOMPARE(*in.list, QStringLiteral("[\"X\"]")); // "Todos" keeps the pick
        QCOMPARE(fx->presenter.entries.size(), 0);
    }

    void listButtonPicksAndCancelKeepsTheString_data() { instances_data(); }
    void listButtonPicksAndCancelKeepsTheString()
    {
        QFETCH(int, index);
        const Instance &in = instance(index);
        if (index == 4)
            showProducts();
        get<TRadioButton>(in.listRadio)->click();
        Seen seen;
        // Row 0 is checked and OK pressed, so the string afterwards holds exactly one key.
        answerPickList(&seen, {0}, true);
        get<TButtonFlat>(in.button)->click();
        QCOMPARE(seen.title, QString::fromUtf8(in.title));
        QCOMPARE(fx->presenter.entries.size(), 0);
        const QStringList keys = pickListKeys(*in.list);
        QCOMPARE(keys.size(), 1);
        // The next pick list gets the earlier pick, and Cancel leaves the string as it was.
        const QString before = *in.list;
        Seen again;
        // Row 1 is checked but Cancel pressed; the list opens with the one earlier pick checked
        // and the string stays as before.
        answerPickList(&again, {1}, false);
        get<TButtonFlat>(in.button)->click();
        QCOMPARE(again.checked, 1);
        QCOMPARE(*in.list, before);
    }

    void pickedKeysAreTheKeyFields()
    {
        get<TRadioButton>("rbtLisForn")->click();
        Seen seen;
        // Rows 0 and 1 of the fixture's suppliers give keys F001 and F002, taken from the key
        // field rather than a shown column.
        answerPickList(&seen, {0, 1}, true);
        form->sbtFornecedor->click();
        QCOMPARE(pickListKeys(LisForn), QStringList({"F001", "F002"}));
        // The shown columns: formatted registration number, company name, trade name.
        QCOMPARE(seen.headings.mid(seen.headings.size() - 3),
                 QStringList({"Nº Inscrição", "Razão Social", "Nome Fantasia"}));
        showProducts();
        form->rbtLisProd->click();
        Seen products;
        answerPickList(&products, {1}, true);
        form->sbtProduto->click();
        // Row 1 of the products gives its CDPRODUTO, not its formatted tree code.
        QCOMPARE(pickListKeys(LisProd), QStringList{"P2"}); // CDPRODUTO, not the tree code
    }

    // The list button names what was picked (ten names, then "e mais N") and a count beside it
    // shows while "Lista" is checked; the report's criteria line names five.
    void pickIsShownBesideTheButton()
    {
        // Traced: arg(i, 3, 10, '0') pads the number, so i = 4 gives code F004 and name
        // "Fornecedor 4"; with the three suppliers of the fixture there are 15 rows.
        for (int i = 4; i <= 15; ++i)
            fx->db->exec(QStringLiteral("INSERT INTO FORNECEDOR (CDFORNECED, IDTPIJURFORN, "
                                        "NRINSJURFORN, NMRAZSOCFORN, NMFANTFORN) VALUES "
                                        "('F%1', 'X', '', 'Fornecedor %1', 'F%1')")
                             .arg(i, 3, 10, QLatin1Char('0')));
        auto *count = form->findChild<QLabel *>(QStringLiteral("sbtFornecedorCount"));
        QVERIFY(count);
        // The count label stays hidden until a pick exists and "Lista" is checked.
        QVERIFY(!count->isVisible());
        form->rbtLisForn->click();
        Seen seen;
        answerPickList(&seen, {0, 1}, true);
        form->sbtFornecedor->click();
        QVERIFY(count->isVisible());
        QCOMPARE(count->text(), QStringLiteral("2 selecionados"));
        QCOMPARE(form->sbtFornecedor->toolTip(),
                 QStringLiteral("Selecionados:\nBuffet Alegria Ltda\nJosé da Silva"));
        // Up to five names are joined with the given separator for the report's criteria line.
        QCOMPARE(pickSummaryText(LisForn, 5, QStringLiteral(", ")),
                 QStringLiteral("Buffet Alegria Ltda, José da Silva"));
        // Beside the button, whole inside the group, clear of the button and the radio caption.
        QVERIFY(count->parentWidget()->rect().contains(count->geometry()));
        QVERIFY(!count->geometry().intersects(form->sbtFornecedor->geometry()));
        QVERIFY(count->geometry().left() >=
                form->rbtLisForn->geometry().left() + form->rbtLisForn->sizeHint().width());
        form->rbtTdsForn->click();
        QVERIFY(!count->isVisible());
        form->rbtLisForn->click();
        QVERIFY(count->isVisible());

        Seen all;
        QList<int> rows;
        for (int r = 0; r < 15; ++r)
            rows << r;
        answerPickList(&all, rows, true);
        form->sbtFornecedor->click();
        QCOMPARE(count->text(), QStringLiteral("15 selecionados"));
        const QStringList lines = form->sbtFornecedor->toolTip().split(QLatin1Char('\n'));
        // With 15 picks the tooltip holds the heading, ten names and "e mais 5", that is 15 minus
        // the ten shown.
        QCOMPARE(lines.size(), 12); // the heading, ten names, the rest
        QCOMPARE(lines.at(1), QStringLiteral("Buffet Alegria Ltda"));
        QCOMPARE(lines.last(), QStringLiteral("e mais 5"));
        // With a limit of five: five names plus "e mais 10" makes six parts and so five
        // separators.
        QCOMPARE(pickSummaryText(LisForn, 5, QStringLiteral(", ")).count(QStringLiteral(", ")), 5);
        QVERIFY(pickSummaryText(LisForn, 5, QStringLiteral(", "))
                    .endsWith(QStringLiteral(", e mais 10")));
        // A pick-list string no pick list of this run wrote is only counted.
        QCOMPARE(pickSummaryText(QStringLiteral("[\"A\",\"B\"]"), 5, QStringLiteral(", ")),
                 QStringLiteral("2 selecionados"));
    }

    void emptyLookupShowsItsTextAndFocusesListRadio_data() { instances_data(); }
    void emptyLookupShowsItsTextAndFocusesListRadio()
    {
        QFETCH(int, index);
        const Instance &in = instance(index);
        if (index == 4)
            showProducts();
        // All rows of the criterion's table are deleted so the list button finds nothing to show.
        fx->db->exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(in.table)));
        *in.list = QStringLiteral("[\"antigo\"]");
        get<TRadioButton>(in.listRadio)->click();
        // The focus is put elsewhere first, so landing on the list radio proves the handler moves
        // it there.
        form->medDeOrc->setFocus();
        QApplication::processEvents();
        get<TButtonFlat>(in.button)->click();
        // The empty lookup shows only its own message and opens no list; the earlier pick string
        // is kept.
        QCOMPARE(fx->presenter.texts(), QStringList{QString::fromUtf8(in.emptyText)});
        QTRY_COMPARE(focusName(), QString::fromLatin1(in.listRadio));
        QCOMPARE(*in.list, QStringLiteral("[\"antigo\"]"));
    }

    void f9OpensThePickList_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        for (const char *r : {"rbtLisForn", "rbtLisCli", "rbtLisEvento", "rbtLisServ"}) {
            // F9 opens the list whether Shift or Ctrl is held or not.
            QTest::addRow("%s F9", r) << r << int(Qt::NoModifier) << true;
            QTest::addRow("%s Shift+F9", r) << r << int(Qt::ShiftModifier) << true;
            QTest::addRow("%s Ctrl+F9", r) << r << int(Qt::ControlModifier) << true;
        }
        QTest::newRow("Todos radio") << "rbtTdsForn" << int(Qt::NoModifier) << false;
        // The product "Lista" radio has no key handler, so F9 opens nothing there.
        QTest::newRow("product Lista radio") << "rbtLisProd" << int(Qt::NoModifier) << false;
    }
    void f9OpensThePickList()
    {
        QFETCH(QString, radio);
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        if (radio == QLatin1String("rbtLisProd"))
            showProducts();
        auto *button = form->component<TRadioButton>(radio);
        button->click();
        button->setFocus();
        QApplication::processEvents();
        Seen seen;
        // Cancel with no rows checked, so an opened list leaves the pick string untouched.
        answerPickList(&seen, {}, false);
        QTest::keyClick(button, Qt::Key_F9, Qt::KeyboardModifiers(modifiers));
        QApplication::processEvents();
        QCOMPARE(!seen.title.isEmpty(), opens);
        // When nothing opened, the answering timer is still polling; opening a supplier list lets
        // it cancel that list and delete itself, so it cannot answer a list in a later test.
        if (!opens) {
            // Clean up the answering timer by opening and cancelling one list.
            form->rbtLisForn->click();
            form->sbtFornecedor->click();
        }
    }

    void productListIsReadAfreshAtEachClick()
    {
        showProducts();
        form->rbtLisProd->click();
        Seen first;
        answerPickList(&first, {}, false);
        form->sbtProduto->click();
        // A row added after the first list must appear in the next one, showing the query is read
        // again at each click.
        fx->db->exec(QStringLiteral("INSERT INTO PRODUTO (CDARVPROD, NMPRODUTO, CDPRODUTO) VALUES "
                                    "('102001', 'Bebidas', 'P3')"));
        Seen second;
        answerPickList(&second, {}, false);
        form->sbtProduto->click();
        QCOMPARE(second.firstColumn.size(), first.firstColumn.size() + 1);
        // Traced: the stored tree code "102001" is shown as "1.02.001" in the list's first column.
        QVERIFY(second.firstColumn.contains(QStringLiteral("1.02.001")));
    }

    void displayTexts()
    {
        // Rows are walked from First until Eof so every row's display text is read.
        form->qryPesqFornecedor->Open();
        QStringList shown;
        for (form->qryPesqFornecedor->First(); !form->qryPesqFornecedor->Eof();
             form->qryPesqFornecedor->Next())
            shown << form->qryPesqFornecedorNRINSJURFORN->DisplayText();
        // The mask follows each row's person type; an empty number still goes through it.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(0), QStringLiteral("11.222.333/0001-81"));
        QCOMPARE(shown.at(1), QStringLiteral("529.982.247-25"));
        // The expected text for the empty number is built with the same mask functions rather than
        // written out.
        QCOMPARE(shown.at(2), FormatMaskText(PictPess(QStringLiteral("X")), QString()));
        form->qryPesqCliente->Open();
        QCOMPARE(form->qryPesqClienteNRINSJURCLIE->DisplayText(), QStringLiteral("111.444.777-35"));
        form->qryProduto->Open();
        QCOMPARE(form->qryProdutoCDARVPROD->DisplayText(), QStringLiteral("1.01.001"));
        // The tree code field carries the product tree mask as its edit mask.
        QCOMPARE(form->qryProdutoCDARVPROD->EditMask(), DBPict(TPictType::ptArvProd));
    }

    void pickSurvivesTodosAndLayoutChanges()
    {
        form->rbtLisCli->click();
        Seen seen;
        answerPickList(&seen, {1}, true);
        form->sbtCliente->click();
        // The string is copied so it can be compared after the radio and layout changes.
        const QString picked = LisCli;
        QVERIFY(!picked.isEmpty());
        form->rbtTdsCli->click();
        showProducts();
        // Index 0 plus ValidaRel brings back the first layout after the product layout was shown.
        form->cbbReportNames->setCurrentIndex(0);
        form->ValidaRel();
        form->rbtLisCli->click();
        QCOMPARE(LisCli, picked);
        Seen next;
        answerPickList(&next, {}, false);
        form->sbtCliente->click();
        // Reopening the list shows the one earlier pick already checked.
        QCOMPARE(next.checked, 1);
    }
};

QTEST_MAIN(tst_ScreenPickLists)
#include "tst_screen_picklists.moc"
