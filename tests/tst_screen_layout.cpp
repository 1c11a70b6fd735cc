// What the stored layout of the criteria screen guarantees and a person editing it in Designer
// could break: members, bindings, initial states, captions, tab order, creation order, the
// lookup queries and the message table.
#include "layoutloader.h"
#include "messages.h"
#include "screenfixture.h"

#include <QAbstractButton>
#include <QKeySequence>

// Each test slot runs against a freshly opened screen: init builds a new fixture and opens the
// form, and cleanup destroys the fixture, so no widget state or focus carries from one test to the
// next.
class tst_ScreenLayout : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture> fx;
    // Owned by the fixture; it is reassigned whenever the fixture is rebuilt, so it must not be
    // used after fx.reset() until open() has run again.
    TfrmRelForn *form = nullptr;

    // Looks a control up by its component name, as the screen's own code does, not by a child
    // search; a missing name or a non-widget component gives null plus a warning, which is why
    // callers QVERIFY the result.
    QWidget *widget(const QString &name)
    {
        auto *w = qobject_cast<QWidget *>(form->FindComponent(name));
        if (!w)
            qWarning("no widget %s", qPrintable(name));
        return w;
    }

    // The controls Tab visits from the given one, until it comes back or leaves the criteria.
    QStringList tabSequence(QWidget *start, int steps)
    {
        QStringList names;
        form->medCDFilial->setText(QStringLiteral("0001")); // leaving it must pass its check
        // Tab focus is given first and the events are processed so the focus change is delivered
        // before the first simulated Tab key.
        start->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        for (int i = 0; i < steps; ++i) {
            // The key goes to whatever widget holds the focus now, so each step starts from where
            // the previous one landed.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
            // The focused widget may be an inner part of a compound control, so it is mapped to
            // its form control; "?" keeps a lost focus visible in the comparison instead of
            // dereferencing null.
            QWidget *control = form->controlOf(QApplication::focusWidget());
            names << (control ? control->objectName() : QStringLiteral("?"));
        }
        // Messages raised by exit handlers while tabbing are dropped here so they do not appear in
        // checks made after this helper returns.
        fx->presenter.clear();
        return names;
    }

    // Everything a stored layout sets on the screen's widgets, one line a widget, then the
    // focus chain.
    QStringList fingerprint(QWidget *root)
    {
        QStringList lines;
        // Each line holds class name, object name and parent name, then the listed properties, the
        // font, the visibility relative to root, whether the window icon is null, and the dynamic
        // properties, all joined with '|'.
        const auto describe = [&](QWidget *w) {
            QStringList parts{QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                              w->parentWidget() ? w->parentWidget()->objectName() : QString()};
            for (const char *name :
                 {"geometry", "text", "title", "windowTitle", "toolTip", "checked", "enabled",
                  "maxLength", "focusPolicy", "frameShape", "shortcut"}) {
                const QVariant v = w->property(name);
                // A rectangle property such as geometry is written as its top-left point followed
                // by its size; every other property is written with QVariant::toString.
                parts << QStringLiteral("%1=%2").arg(
                    QLatin1String(name), v.metaType().id() == QMetaType::QRect
                                             ? QVariant(v.toRect().topLeft()).toString() +
                                                   QVariant(v.toRect().size()).toString()
                                             : v.toString());
            }
            parts << w->font().toString() << QString::number(w->isVisibleTo(root))
                  << QString::number(w->windowIcon().isNull());
            // Dynamic properties whose names start with "_q_" are left out; Qt uses that prefix
            // for its own, so only the ones the layout sets are compared.
            for (const QByteArray &name : w->dynamicPropertyNames())
                if (!name.startsWith("_q_"))
                    parts << QStringLiteral("%1=%2").arg(QString::fromLatin1(name),
                                                         w->property(name.constData()).toString());
            lines << parts.join(QLatin1Char('|'));
        };
        describe(root);
        // The recursive child search lists widgets in parent and creation order, so two
        // fingerprints match line by line only if both loaders create the same widgets in the same
        // order.
        for (QWidget *w : root->findChildren<QWidget *>())
            describe(w);
        QStringList chain;
        QWidget *w = root;
        // The walk stops at 200 steps so a focus chain that never returns to root still ends; the
        // comma expression adds the name and counts the step.
        for (int i = 0; i < 200 && (w = w->nextInFocusChain()) != root;)
            chain << w->objectName(), ++i;
        lines << chain.join(QLatin1Char(','));
        return lines;
    }

private slots:
    void init()
    {
        // A new fixture per test gives a new database and presenter as well as a new form.
        fx = std::make_unique<ScreenFixture>();
        form = fx->open();
    }
    void cleanup() { fx.reset(); }

    // The member list is checked at both ends and in size, and the macro then checks every
    // declared member against the component found under its own name.
    void membersFilledInDeclarationOrder()
    {
        const QStringList names = TfrmRelForn::memberNames();
        QCOMPARE(names.size(), 68);
        QCOMPARE(names.first(), QStringLiteral("Label1"));
        QCOMPARE(names.last(), QStringLiteral("qryProdutoCDPRODUTO"));
#define CHECK_MEMBER(Type, Name)                                                                   \
    QVERIFY2(form->Name &&static_cast<QObject *>(form->Name) == form->FindComponent(#Name), #Name);
        // The member macro expands CHECK_MEMBER once for each member, so a member added to the
        // list is checked with no edit to this test.
        KMB61200_MEMBERS(CHECK_MEMBER)
#undef CHECK_MEMBER
        // The unnamed "até" label of the date group has no member but exists.
        const auto labels = form->GroupBox2->findChildren<QLabel *>();
        // The count of two covers one label held by a member plus the unnamed one.
        QCOMPARE(labels.size(), 2);
    }

    void everyHandlerBoundExactlyOnce()
    {
        // Handler names as the layout binds them, one per event; the list is compared as a set, so
        // its order does not matter.
        const QStringList expected = {"cbbReportNamesChange",
                                      "cbbReportNamesExit",
                                      "medCDFilialChange",
                                      "medCDFilialExit",
                                      "BtnFilialBeforePesq",
                                      "BtnFilialAfterPesq",
                                      "medDeOrcChange",
                                      "medDeOrcExit",
                                      "medAteOrcExit",
                                      "depDeEventoExit",
                                      "depAteEventoExit",
                                      "rbtTdsFornClick",
                                      "rbtLisFornClick",
                                      "rbtLisFornKeyDown",
                                      "sbtFornecedorClick",
                                      "rbtTdsEventoClick",
                                      "rbtLisEventoClick",
                                      "rbtLisEventoKeyDown",
                                      "sbtEventoClick",
                                      "rbtLisServClick",
                                      "rbtLisServKeyDown",
                                      "rbtTdsServClick",
                                      "sbtServicoClick",
                                      "rbtTdsProdClick",
                                      "rbtLisProdClick",
                                      "sbtProdutoClick",
                                      "rbtTdsCliClick",
                                      "rbtLisCliClick",
                                      "rbtLisCliKeyDown",
                                      "sbtClienteClick",
                                      "qryPesqFornecedorNRINSJURFORNGetText",
                                      "qryPesqClienteNRINSJURCLIEGetText",
                                      "qryProdutoCDARVPRODGetText",
                                      "rpddPadraoBeforeGetQueryParams",
                                      "netRelFornBeforeConnect",
                                      "FormCreate",
                                      "FormClose",
                                      "sbtPreviewClick",
                                      "sbtPrintClick",
                                      "sbtSalvarComoClick"};
        // Guards the list itself, so an entry lost while editing it cannot silently shrink what is
        // checked.
        QCOMPARE(expected.size(), 40);
        // The binding counts are keyed by handler name; sorting both lists makes any extra or
        // missing binding show up as a list difference.
        const auto counts = form->bindingCounts();
        QStringList bound = counts.keys();
        bound.sort();
        QStringList want = expected;
        want.sort();
        QCOMPARE(bound, want);
        // A handler bound twice would run twice for one event, so every count must be exactly one.
        for (auto it = counts.begin(); it != counts.end(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
        // No key handler on the product "Lista" radio nor on any "Todos" radio.
        QVERIFY(!form->rbtLisProd->OnKeyDown);
        QVERIFY(!form->rbtTdsForn->OnKeyDown);
        // The upper budget number has an exit handler but, unlike the lower one, no change
        // handler.
        QVERIFY(!form->medAteOrc->OnChange);
    }

    void initialStates_data()
    {
        // One row per control; checked is 1 or 0 for radio buttons and -1 for other controls,
        // where it is not checked.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("checked"); // -1: not a radio button
        for (const char *n : {"rbtTdsForn", "rbtTdsEvento", "rbtTdsServ", "rbtTdsCli"})
            QTest::newRow(n) << n << true << true << 1;
        for (const char *n : {"rbtLisForn", "rbtLisEvento", "rbtLisServ", "rbtLisCli"})
            QTest::newRow(n) << n << true << true << 0;
        for (const char *n : {"sbtFornecedor", "sbtEvento", "sbtServico", "sbtCliente"})
            QTest::newRow(n) << n << false << true << -1;
        // The product group and its controls start hidden and disabled; they only come into use in
        // the product layout.
        QTest::newRow("GroupBox7") << "GroupBox7" << false << false << -1;
        QTest::newRow("rbtTdsProd") << "rbtTdsProd" << false << false << 1;
        QTest::newRow("rbtLisProd") << "rbtLisProd" << false << false << 0;
        QTest::newRow("sbtProduto") << "sbtProduto" << false << false << -1;
        QTest::newRow("GroupBox4") << "GroupBox4" << true << true << -1;
        // The branch name edit is visible but disabled, so only the code beside it can be typed
        // into.
        QTest::newRow("edtNmFilial") << "edtNmFilial" << false << true << -1;
        QTest::newRow("medCDFilial") << "medCDFilial" << true << true << -1;
    }
    void initialStates()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        QFETCH(bool, visible);
        QFETCH(int, checked);
        QWidget *w = widget(name);
        QVERIFY(w);
        QCOMPARE(w->isEnabled(), enabled);
        // isVisibleTo(form) gives the layout's own visibility whether or not the form window
        // itself is shown.
        QCOMPARE(w->isVisibleTo(form), visible);
        // The cast is only done for radio rows, where checked is not -1, so it cannot yield null
        // here.
        if (checked >= 0)
            QCOMPARE(qobject_cast<QAbstractButton *>(w)->isChecked(), bool(checked));
    }

    void captionsAndWindow()
    {
        // Captions are compared exactly, accents included, so a change of text encoding in the
        // stored layout fails here.
        QCOMPARE(form->windowTitle(), QStringLiteral("Relação de Fornecedores do Orçamento"));
        QCOMPARE(form->lblCodTela->text(), QStringLiteral("KMB61200"));
        QCOMPARE(form->lblCodRel->text(), QStringLiteral("KMB612"));
        QCOMPARE(form->size(), QSize(388, 364));
        // Equal minimum and maximum sizes pin the form to its designed size of 388 by 364.
        QCOMPARE(form->minimumSize(), form->maximumSize()); // not resizable
        QCOMPARE(form->designedPosition(), QPoint(397, 261));
        const QList<std::pair<QString, QString>> titles = {
            {"GroupBox1", "Nr. Orçamento"},   {"GroupBox2", "Data do Evento"},
            {"GroupBox3", "Fornecedor"},      {"GroupBox5", "Tipo de Evento"},
            {"GroupBox6", "Tipo de Serviço"}, {"GroupBox7", "Produto"},
            {"GroupBox4", "Cliente"}};
        // Every criteria group box needs both its title and a bold font, since the labels and
        // radios inside inherit the group's font.
        for (const auto &[name, title] : titles) {
            auto *box = qobject_cast<QGroupBox *>(widget(name));
            QCOMPARE(box->title(), title);
            QVERIFY2(box->font().bold(), qPrintable(name));
        }
        QCOMPARE(form->Label1->text(), QStringLiteral("Filial"));
        QVERIFY(form->Label1->font().bold());
        QVERIFY(form->lblde->font().bold()); // labels take the bold font of their group
        QVERIFY(form->rbtTdsForn->font().bold());
        // Edits and date pickers are expected in a regular weight even inside bold groups, so they
        // must set their own font.
        QVERIFY(!form->medDeOrc->font().bold());
        QVERIFY(!form->depDeEvento->font().bold());
        QCOMPARE(form->rbtTdsForn->text(), QStringLiteral("Todos"));
        QCOMPARE(form->rbtLisForn->text(), QStringLiteral("Lista"));
        QCOMPARE(form->BtnFilial->toolTip(), QStringLiteral("Pesquisar"));
        // The search button's empty-result message is part of the layout, not of the message
        // table.
        QCOMPARE(form->BtnFilial->EmptyError(), QStringLiteral("Não há filial cadastrada."));
        QCOMPARE(form->netRelForn->ServerName(), QStringLiteral("KMB61200.rdmRelForn"));
        // Connection failures are not raised as exceptions by the remote connection component.
        QVERIFY(!form->netRelForn->ThrowException());
        // Controls that never take the focus.
        for (QWidget *w :
             {(QWidget *)form->edtNmFilial, (QWidget *)form->BtnFilial,
              (QWidget *)form->sbtFornecedor, (QWidget *)form->sbtCliente,
              (QWidget *)form->sbtProduto, (QWidget *)form->sbtEvento, (QWidget *)form->sbtServico})
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
    }

    // The layouts are built from their compact reading; Qt's own loader must give the same
    // screen from the same files.
    void compactReadingBuildsWhatQtsLoaderBuilds()
    {
        // Both layout files must be in compact form; otherwise the first pass would not go through
        // the compact reading and the test would compare Qt's loader with itself.
        for (const char *ui : {":/forms/Dadosgerrel.ui", ":/KMB61200/Cli_KMB61200.ui"})
            QVERIFY2(LayoutLoader::isCompactUi(QLatin1String(ui)), ui);
        const QStringList compact = fingerprint(form);
        // A lower bound on the line count keeps a fingerprint that came out nearly empty from
        // passing trivially.
        QVERIFY(compact.size() > 40);
        // The first screen is destroyed before switching loaders, so the second fixture builds
        // everything anew from the same files.
        fx.reset();
        LayoutLoader::setCompactUiEnabled(false);
        fx = std::make_unique<ScreenFixture>();
        form = fx->open();
        const QStringList byQt = fingerprint(form);
        // The compact reading is switched back on before any comparison, because a failing
        // QCOMPARE returns at once and would leave it off for later tests.
        LayoutLoader::setCompactUiEnabled(true);
        QCOMPARE(compact.size(), byQt.size());
        // Comparing line by line makes a failure name the first widget whose description differs.
        for (int i = 0; i < compact.size(); ++i)
            QCOMPARE(compact.at(i), byQt.at(i));
    }

    void tabOrder()
    {
        QCOMPARE(tabSequence(form->medCDFilial, 10),
                 QStringList({"medDeOrc", "medAteOrc", "depDeEvento", "depAteEvento", "rbtTdsForn",
                              "rbtTdsEvento", "rbtTdsServ", "rbtTdsCli", "cbbReportNames",
                              "medCDFilial"}));
        // The checked radio button is its group's tab stop.
        form->rbtLisServ->click();
        QCOMPARE(tabSequence(form->rbtTdsEvento, 1), QStringList{"rbtLisServ"});
        // Product layout: from the supplier group straight to the product group.
        form->cbbReportNames->setCurrentIndex(1);
        form->ValidaRel();
        QCOMPARE(tabSequence(form->rbtTdsForn, 2), QStringList({"rbtTdsProd", "cbbReportNames"}));
    }

    void creationOrder()
    {
        // The full creation order includes components of the base screen; only the names declared
        // here are kept, in the order they appear.
        const QStringList order = form->creationOrder();
        const QStringList declared = {"Label1",
                                      "medCDFilial",
                                      "BtnFilial",
                                      "edtNmFilial",
                                      "GroupBox1",
                                      "lblde",
                                      "lblate",
                                      "medDeOrc",
                                      "medAteOrc",
                                      "GroupBox2",
                                      "Label2",
                                      "depDeEvento",
                                      "depAteEvento",
                                      "GroupBox3",
                                      "rbtTdsForn",
                                      "rbtLisForn",
                                      "sbtFornecedor",
                                      "GroupBox5",
                                      "rbtTdsEvento",
                                      "rbtLisEvento",
                                      "sbtEvento",
                                      "GroupBox6",
                                      "rbtLisServ",
                                      "rbtTdsServ",
                                      "sbtServico",
                                      "GroupBox7",
                                      "rbtTdsProd",
                                      "rbtLisProd",
                                      "sbtProduto",
                                      "GroupBox4",
                                      "rbtTdsCli",
                                      "rbtLisCli",
                                      "sbtCliente",
                                      "netRelForn",
                                      "qryPesqFilial",
                                      "dtsFilial__",
                                      "qryVDFilial",
                                      "qryPesqEvento",
                                      "qryPesqServico",
                                      "dtsEvento__",
                                      "dtsServico__",
                                      "dtsFornecedor__",
                                      "qryPesqFornecedor",
                                      "qryPesqCliente",
                                      "dtsCliente__",
                                      "dtsProduto",
                                      "qryProduto"};
        QStringList seen;
        for (const QString &n : order)
            if (declared.contains(n))
                seen << n;
        // The declared controls must be created in declaration order, with the base screen's
        // components such as msgPadrao and cbbReportNames ahead of them.
        QCOMPARE(seen, declared);
        // The base screen's components come first.
        QVERIFY(order.indexOf("msgPadrao") < order.indexOf("Label1"));
        QVERIFY(order.indexOf("cbbReportNames") < order.indexOf("Label1"));
        // GroupBox4 lies above GroupBox7.
        const auto kids = form->grbDadosRel->children();
        QVERIFY(kids.indexOf(form->GroupBox4) > kids.indexOf(form->GroupBox7));
    }

    void editLimits()
    {
        // The focus is set before typing so the keys go through the edit's mask and length limit
        // as in real use.
        form->medCDFilial->setFocus();
        // Traced: a, b and 1 are taken and uppercased to "AB1", '%' is refused, c becomes "C", and
        // d, e and f are refused once four characters are in.
        QTest::keyClicks(form->medCDFilial, QStringLiteral("ab1%cdef"));
        QCOMPARE(form->medCDFilial->text(), QStringLiteral("AB1C"));
        form->medDeOrc->setFocus();
        // Fourteen digits are typed and only the first ten are kept.
        QTest::keyClicks(form->medDeOrc, QStringLiteral("12345678901234"));
        QCOMPARE(form->medDeOrc->text(), QStringLiteral("1234567890"));
        // The edit is emptied and the presenter cleared so nothing from the typing is left for the
        // exit handler or later checks.
        form->medDeOrc->clear();
        fx->presenter.clear();
    }

    void queriesAndFields_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("fields"); // FieldName in order
        QTest::addColumn<QStringList>("labels"); // headings of the visible fields
        QTest::addColumn<QString>("dataSource");
        // The branch check query has no data source and its visible headings are the bare field
        // names.
        QTest::newRow("qryVDFilial") << "qryVDFilial" << QStringList{"CDFILIAL", "NMFILIAL"}
                                     << QStringList{"CDFILIAL", "NMFILIAL"} << "";
        QTest::newRow("qryPesqFilial") << "qryPesqFilial" << QStringList{"CDFILIAL", "NMFILIAL"}
                                       << QStringList{"Código", "Nome"} << "dtsFilial__";
        QTest::newRow("qryPesqEvento")
            << "qryPesqEvento" << QStringList{"CDTIPOEVENTO", "NMTIPOEVENTO"}
            << QStringList{"Código", "Nome"} << "dtsEvento__";
        QTest::newRow("qryPesqServico")
            << "qryPesqServico" << QStringList{"CDTPSERVEVEN", "NMTPSERVEVEN"}
            << QStringList{"Códgigo", "Nome"} << "dtsServico__";
        // Five fields but only three headings: the code and the person type fields are hidden in
        // the pick list.
        QTest::newRow("qryPesqFornecedor")
            << "qryPesqFornecedor"
            << QStringList{"CDFORNECED", "IDTPIJURFORN", "NRINSJURFORN", "NMRAZSOCFORN",
                           "NMFANTFORN"}
            << QStringList{"Nº Inscrição", "Razão Social", "Nome Fantasia"} << "dtsFornecedor__";
        QTest::newRow("qryPesqCliente")
            << "qryPesqCliente"
            << QStringList{"CDCLIENTE", "IDTPIJURCLIE", "NRINSJURCLIE", "NMRAZSOCCLIE",
                           "NMFANTCLIE"}
            << QStringList{"Nº Incrição", "Razão Social", "Nome Fantasia"} << "dtsCliente__";
        QTest::newRow("qryProduto")
            << "qryProduto" << QStringList{"CDARVPROD", "NMPRODUTO", "CDPRODUTO"}
            << QStringList{"Código", "Nome"} << "dtsProduto";
    }
    void queriesAndFields()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, labels);
        QFETCH(QString, dataSource);
        // The query is found by name as the screen's own code would find it, and the test stops if
        // the name does not resolve to a query of this type.
        auto *q = form->component<TADOIBQuery>(query);
        QVERIFY(q);
        QVERIFY(!q->Active()); // closed at creation
        QStringList names, visible;
        // Fields are read in their stored order, and only the visible ones give headings, so
        // hiding or reordering a field changes one of the two lists.
        for (TField *f : q->Fields()) {
            names << f->FieldName();
            if (f->Visible())
                visible << f->DisplayLabel();
        }
        QCOMPARE(names, fields);
        QCOMPARE(visible, labels);
        QCOMPARE(q->dataSourceName(), dataSource);
        // Only queries with a data source have one to check; the data source must point at the
        // very query the component wraps.
        if (!dataSource.isEmpty()) {
            auto *ds = form->component<TDataSource>(dataSource);
            QCOMPARE(ds->DataSet(), q->Query());
        }
        // Every query uses the same shared connection, named by module and component.
        QCOMPARE(q->ADOConnection(), QStringLiteral("dtmDBGeral.adcGeral"));
        QCOMPARE(form->qryPesqFilialNMFILIAL->DisplayWidth(), 40);
    }

    void messageTable()
    {
        // Each entry begins with its key before the first '|'; the table is checked by size, by
        // its first and last keys, and by the key at index 15.
        const QStringList entries = form->msgPadrao->Messages();
        QCOMPARE(entries.size(), 25);
        QCOMPARE(entries.first().section('|', 0, 0), QStringLiteral("Arq_Rel_Err"));
        QCOMPARE(entries.last().section('|', 0, 0), QStringLiteral("PRODUTO"));
        QCOMPARE(entries.at(15).section('|', 0, 0), QStringLiteral("FORN_N_INF"));
        QCOMPARE(form->msgPadrao->Msg(QStringLiteral("FOR_INF")),
                 QStringLiteral("Fornecedor deve ser informado"));
        QCOMPARE(form->msgPadrao->Msg(QStringLiteral("NRINI>NRFIN")),
                 QStringLiteral("Intervalo inicial do orçamento deve ser menor ou igual a "
                                "intervalo final do orçamento."));
        // An unknown key must throw EAppError and not return; the error text must name the missing
        // key.
        try {
            form->msgPadrao->Msg(QStringLiteral("NAO_EXISTE"));
            QFAIL("an unknown key must raise");
        } catch (const EAppError &e) {
            QVERIFY(e.message().contains(QStringLiteral("NAO_EXISTE")));
        }
    }
};

// Runs all private slots in declaration order, each between init and cleanup.
QTEST_MAIN(tst_ScreenLayout)
#include "tst_screen_layout.moc"
