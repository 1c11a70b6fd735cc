// The event layer: the boundary, exit tracking, key codes, change and click events, and the
// creation of a form from stored layouts with handlers bound by name.
#include "controls.h"
#include "errors.h"
#include "layoutloader.h"
#include "testsupport.h"
#include "tform.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Base layout: the form sits at (10,20), holds the group box grbDados and the button sbtAcao, and
// names its handlers as strings (FormCreate for OnCreate, sbtAcaoClick for OnClick). Creation
// looks these strings up in the table that collectHandlers fills.
const char *kBaseUi = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>TBase</class>
<widget class="TBase" name="frmBase">
 <property name="geometry"><rect><x>10</x><y>20</y><width>300</width><height>200</height></rect></property>
 <property name="OnCreate" stdset="0"><string>FormCreate</string></property>
 <widget class="TGroupBox" name="grbDados">
  <property name="geometry"><rect><x>0</x><y>0</y><width>300</width><height>160</height></rect></property>
 </widget>
 <widget class="TButtonFlat" name="sbtAcao">
  <property name="geometry"><rect><x>0</x><y>170</y><width>25</width><height>25</height></rect></property>
  <property name="OnClick" stdset="0"><string>sbtAcaoClick</string></property>
 </widget>
</widget></ui>)";

// The derived layout adds controls into the inherited group box.
const char *kDerivedUi = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>TDerived</class>
<widget class="TDerived" name="frmDerived">
 <widget class="TGroupBox" name="grbDados">
  <widget class="TMaskEdit" name="medA">
   <property name="geometry"><rect><x>10</x><y>10</y><width>80</width><height>21</height></rect></property>
   <property name="EditMask" stdset="0"><string>&gt;aaaa;0; </string></property>
   <property name="OnExit" stdset="0"><string>medAExit</string></property>
   <property name="OnChange" stdset="0"><string>medAChange</string></property>
  </widget>
  <widget class="TMaskEdit" name="medB">
   <property name="geometry"><rect><x>10</x><y>40</y><width>80</width><height>21</height></rect></property>
   <property name="OnExit" stdset="0"><string>medBExit</string></property>
  </widget>
  <widget class="TRadioButton" name="rbtUm">
   <property name="geometry"><rect><x>10</x><y>70</y><width>80</width><height>17</height></rect></property>
   <property name="text"><string>Um</string></property>
   <property name="checked"><bool>true</bool></property>
   <property name="OnKeyDown" stdset="0"><string>rbtKeyDown</string></property>
   <property name="OnClick" stdset="0"><string>rbtUmClick</string></property>
  </widget>
  <widget class="TRadioButton" name="rbtDois">
   <property name="geometry"><rect><x>10</x><y>90</y><width>80</width><height>17</height></rect></property>
   <property name="text"><string>Dois</string></property>
   <property name="OnClick" stdset="0"><string>rbtDoisClick</string></property>
  </widget>
  <widget class="TButtonFlat" name="sbtLista">
   <property name="geometry"><rect><x>100</x><y>90</y><width>25</width><height>21</height></rect></property>
  </widget>
 </widget>
</widget>
<tabstops><tabstop>medA</tabstop><tabstop>medB</tabstop><tabstop>rbtUm</tabstop></tabstops>
</ui>)";

// Form built from base.ui alone, with two handlers registered by name; log records each handler
// call in order so the tests can compare the exact sequence.
class TBase : public TForm
{
public:
    // Must be set before createFromLayouts, because layoutChain builds the layout path from it.
    QString uiDir;
    QStringList log;
    void FormCreate(QObject *) { log << QStringLiteral("base FormCreate"); }
    // Virtual so that TDerived can wrap it; TDerived's override calls this body after its own
    // work.
    virtual void sbtAcaoClick(QObject *) { log << QStringLiteral("base sbtAcaoClick"); }

protected:
    // One stored layout whose second member is left empty; derived forms append theirs after it.
    QList<StoredLayout> layoutChain() const override
    {
        return {{uiDir + QStringLiteral("/base.ui"), {}}};
    }
    void collectHandlers(HandlerTable &t) override
    {
        t.add(QStringLiteral("FormCreate"), TNotifyEvent([this](QObject *s) { FormCreate(s); }));
        // The qualified call skips virtual dispatch. creationOrderAndDerivedBinding expects a
        // click to reach the derived override, so TDerived's later add under this same name must
        // be the entry that creation binds.
        t.add(QStringLiteral("sbtAcaoClick"),
              TNotifyEvent([this](QObject *s) { TBase::sbtAcaoClick(s); }));
    }
};

// Form that adds derived.ui on top of the base layout and exposes counters, recorded keys and
// hooks so each test can observe or steer the handlers.
class TDerived : public TBase
{
public:
    // Relative to uiDir and kept with its leading slash, because layoutChain joins the two by
    // plain concatenation; useDerivedLayout points it at a rewritten copy.
    QString derivedUi = QStringLiteral("/derived.ui");
    // Hooks that tests set to run inside a handler, for example to throw, show a message or move
    // the focus back.
    std::function<void()> onAExit;
    std::function<void()> onBExit;
    std::function<void()> onAcao;
    // keys and shifts get one entry per OnKeyDown call, in the same order.
    QList<quint16> keys;
    QList<TShiftState> shifts;
    // When true, the key handler sets the code to zero; keyDownSwallowsWhenCodeSetToZero expects
    // the key then to stop before the radio button.
    bool swallowKeys = false;
    int changes = 0;
    int clicksUm = 0;
    int clicksDois = 0;

    // onAcao runs before the base call, so an exception from the hook skips the base handler;
    // abortIsSilentAndOtherErrorsReportedOnce counts on that.
    void sbtAcaoClick(QObject *sender) override
    {
        log << QStringLiteral("derived sbtAcaoClick");
        if (onAcao)
            onAcao();
        TBase::sbtAcaoClick(sender);
    }

protected:
    // Base layout first, then the derived one, so the derived controls can be placed into the
    // already created grbDados.
    QList<StoredLayout> layoutChain() const override
    {
        return TBase::layoutChain() << StoredLayout{uiDir + derivedUi, {}};
    }
    void collectHandlers(HandlerTable &t) override
    {
        // Base entries are added first, and the sbtAcaoClick entry below is added after them under
        // the same name.
        TBase::collectHandlers(t);
        t.add(QStringLiteral("sbtAcaoClick"),
              TNotifyEvent([this](QObject *s) { sbtAcaoClick(s); }));
        t.add(QStringLiteral("medAExit"), TNotifyEvent([this](QObject *) {
                  log << QStringLiteral("exit medA");
                  if (onAExit)
                      onAExit();
              }));
        t.add(QStringLiteral("medBExit"), TNotifyEvent([this](QObject *) {
                  log << QStringLiteral("exit medB");
                  if (onBExit)
                      onBExit();
              }));
        t.add(QStringLiteral("medAChange"), TNotifyEvent([this](QObject *) { ++changes; }));
        // The key comes by reference, so writing zero here is seen by the code that raised the
        // event.
        t.add(QStringLiteral("rbtKeyDown"),
              TKeyEvent([this](QObject *, quint16 &key, TShiftState shift) {
                  keys << key;
                  shifts << shift;
                  if (swallowKeys)
                      key = 0;
              }));
        t.add(QStringLiteral("rbtUmClick"), TNotifyEvent([this](QObject *) { ++clicksUm; }));
        t.add(QStringLiteral("rbtDoisClick"), TNotifyEvent([this](QObject *) { ++clicksDois; }));
    }
};

// Finds a descendant by object name, searching recursively; gives null when no child of type T has
// that name.
template <class T>
T *child(QWidget *form, const char *name)
{
    return form->findChild<T *>(QString::fromLatin1(name));
}

// Shows the widget and waits until it is the active window, since keyboard focus and key clicks
// only reach widgets in the active window. A failing QVERIFY returns from this helper only, not
// from the calling test.
void activate(QWidget *w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

} // namespace

class tst_Events : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Created fresh in init and deleted in cleanup, so entries and texts hold only the messages
    // shown during the current test.
    RecordingPresenter *m_presenter = nullptr;

    // Writes into the temporary directory, truncating any earlier content under that name.
    void write(const QString &name, const char *text)
    {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // A derived layout made from the test's one by a change of its text, written to a file.
    void useDerivedLayout(TDerived &form, const QString &file, const QString &from,
                          const QString &to)
    {
        QString ui = QString::fromUtf8(kDerivedUi);
        // Checked first so that a pattern absent from the layout fails the test instead of
        // silently writing an unchanged copy.
        QVERIFY(ui.contains(from));
        ui.replace(from, to);
        write(file, ui.toUtf8().constData());
        form.uiDir = m_dir.path();
        form.derivedUi = QLatin1Char('/') + file;
    }

    // Builds a form from the files written in initTestCase.
    std::unique_ptr<TDerived> makeForm()
    {
        auto form = std::make_unique<TDerived>();
        form->uiDir = m_dir.path();
        form->createFromLayouts();
        return form;
    }

private slots:
    // Runs once, so every test reads the same base.ui and derived.ui.
    void initTestCase()
    {
        write(QStringLiteral("base.ui"), kBaseUi);
        write(QStringLiteral("derived.ui"), kDerivedUi);
    }
    void init() { m_presenter = new RecordingPresenter; }
    void cleanup()
    {
        delete m_presenter;
        m_presenter = nullptr;
    }

    void creationOrderAndDerivedBinding()
    {
        auto form = makeForm();
        // Base controls come first in base file order, then the derived ones in derived file
        // order.
        QCOMPARE(form->creationOrder(), QStringList({"grbDados", "sbtAcao", "medA", "medB", "rbtUm",
                                                     "rbtDois", "sbtLista"}));
        // The derived controls live inside the inherited group box, not in a copy of it.
        QCOMPARE(child<QWidget>(form.get(), "medA")->parentWidget()->objectName(),
                 QStringLiteral("grbDados"));
        // The derived layout's grbDados element refers to the inherited box; exactly one box
        // exists.
        QCOMPARE(form->findChildren<TGroupBox *>().size(), 1);
        // Matches the x and y of the base layout's geometry.
        QCOMPARE(form->designedPosition(), QPoint(10, 20));
        QCOMPARE(form->log, QStringList{"base FormCreate"});
        // A binding of the base layout reaches the derived handler, which calls the base one.
        child<TButtonFlat>(form.get(), "sbtAcao")->click();
        QCOMPARE(form->log,
                 QStringList({"base FormCreate", "derived sbtAcaoClick", "base sbtAcaoClick"}));
        // Only sbtAcao names sbtAcaoClick in the two layouts, so a count of one is expected.
        QCOMPARE(form->bindingCounts().value("sbtAcaoClick"), 1);
    }

    // A layout that names a wrong handler or holds a value its property does not take stops
    // the creation, naming what is wrong.
    void badLayoutsFailCreation_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        // Each row rewrites medB's OnExit. The first names a handler absent from the table, the
        // second names medAExit, which medA's OnExit already uses, and the third names rbtKeyDown,
        // a key event handler rather than a notify one.
        QTest::newRow("unknown handler") << "<string>medBExit</string>"
                                         << "<string>naoExiste</string>"
                                         << "naoExiste";
        QTest::newRow("handler bound twice") << "<string>medBExit</string>"
                                             << "<string>medAExit</string>"
                                             << "medAExit";
        QTest::newRow("handler of another type") << "<string>medBExit</string>"
                                                 << "<string>rbtKeyDown</string>"
                                                 << "rbtKeyDown";
        // Keeps OnExit intact and adds a focusPolicy enum value; the expected message quotes the
        // property and the control.
        QTest::newRow("value its property does not take")
            << "<string>medBExit</string></property>"
            << "<string>medBExit</string></property>"
               "<property name=\"focusPolicy\"><enum>Qt::Nowhere</enum></property>"
            << "'focusPolicy' de 'medB'";
    }
    void badLayoutsFailCreation()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        TDerived form;
        // A file per case: the loader keeps a layout until its file changes.
        useDerivedLayout(form, QStringLiteral("bad-%1.ui").arg(QTest::currentDataTag()), from, to);
        try {
            form.createFromLayouts();
            // Reached only when createFromLayouts returns without throwing.
            QFAIL("creation should fail");
        } catch (const EAppError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // A layout holding what the compact reader does not handle (here a Qt layout) is built by
    // Qt's loader, with the same components, parents and bindings.
    void layoutOutsideTheCompactReader()
    {
        TDerived form;
        useDerivedLayout(form, QStringLiteral("qtlayout.ui"),
                         QStringLiteral("<widget class=\"TMaskEdit\" name=\"medA\">"),
                         QStringLiteral("<layout class=\"QVBoxLayout\" name=\"lay\"/>"
                                        "<widget class=\"TMaskEdit\" name=\"medA\">"));
        // Creation succeeds even though the derived layout now holds a layout element.
        form.createFromLayouts();
        // The rewritten file is not compact, while the unchanged derived.ui still is, so this form
        // went through the other loader.
        QVERIFY(!LayoutLoader::isCompactUi(m_dir.path() + form.derivedUi));
        QVERIFY(LayoutLoader::isCompactUi(m_dir.path() + QStringLiteral("/derived.ui")));
        QCOMPARE(form.creationOrder(), QStringList({"grbDados", "sbtAcao", "medA", "medB", "rbtUm",
                                                    "rbtDois", "sbtLista"}));
        QCOMPARE(child<QWidget>(&form, "medA")->parentWidget()->objectName(),
                 QStringLiteral("grbDados"));
        child<TButtonFlat>(&form, "sbtAcao")->click();
        QCOMPARE(form.log,
                 QStringList({"base FormCreate", "derived sbtAcaoClick", "base sbtAcaoClick"}));
    }

    // Run 1 throws EAbort: no message is shown and the base handler is skipped. Run 2 throws
    // EAppError: exactly one message with its text. Run 3 ends normally: the base handler runs
    // once and no further message appears.
    void abortIsSilentAndOtherErrorsReportedOnce()
    {
        auto form = makeForm();
        auto *button = child<TButtonFlat>(form.get(), "sbtAcao");
        int runs = 0;
        form->onAcao = [&] {
            ++runs;
            if (runs == 1)
                throw EAbort{};
            if (runs == 2)
                throw EAppError(QStringLiteral("Falha de teste."));
        };
        button->click();
        QCOMPARE(m_presenter->entries.size(), 0);
        QCOMPARE(form->log.count("base sbtAcaoClick"), 0);
        button->click();
        QCOMPARE(m_presenter->texts(), QStringList{"Falha de teste."});
        button->click(); // the next event is handled normally
        QCOMPARE(runs, 3);
        QCOMPARE(form->log.count("base sbtAcaoClick"), 1);
        QCOMPARE(m_presenter->entries.size(), 1);
    }

    // Exit is raised on the control losing focus to another control of the same form.
    void exitFiresOnMovesBetweenControls()
    {
        auto form = makeForm();
        activate(form.get());
        auto *a = child<TMaskEdit>(form.get(), "medA");
        auto *b = child<TMaskEdit>(form.get(), "medB");
        a->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), a);
        // Clears the FormCreate entry so that only the exits below are compared.
        form->log.clear();
        QTest::keyClick(a, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), b);
        // Tab from medA to medB raises only medA's exit.
        QCOMPARE(form->log, QStringList{"exit medA"});
        // By mouse.
        QTest::mouseClick(a, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), a);
        QCOMPARE(form->log, QStringList({"exit medA", "exit medB"}));

        // A dialog or another window taking the focus is no exit, nor is coming back.
        form->log.clear();
        // Focus leaving for another window and returning leaves the log empty.
        QDialog other;
        other.resize(100, 50);
        activate(&other);
        activate(form.get());
        QTRY_COMPARE(QApplication::focusWidget(), a);
        QCOMPARE(form->log, QStringList{});
    }

    // The exit handler shows an error and puts the focus back on medA; the test checks that this
    // neither fires a second exit nor leaves the focus on medB.
    void exitHandlerPutsFocusBackWithoutLoop()
    {
        auto form = makeForm();
        activate(form.get());
        auto *a = child<TMaskEdit>(form.get(), "medA");
        auto *b = child<TMaskEdit>(form.get(), "medB");
        int exits = 0;
        form->onAExit = [&] {
            ++exits;
            MensErro(QStringLiteral("Recusado."), false);
            dynamic_cast<TWinControl *>(a)->SetFocus();
        };
        a->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), a);
        QTest::keyClick(a, Qt::Key_Tab);
        // Gives any queued focus changes time to run, so a repeated exit would appear in exits.
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), a);
        QCOMPARE(exits, 1);
        // Message first, focus after it.
        QCOMPARE(m_presenter->entries.size(), 1);
        // focusName is medB, so the move to medB had already happened when the handler showed its
        // message.
        QCOMPARE(m_presenter->entries.first().focusName, QStringLiteral("medB"));
        QCOMPARE(form->activeControl(), a);
        Q_UNUSED(b);
    }

    // Pressing rbtDois takes the focus from medA and raises its exit during the press; the test
    // expects the refused exit to leave the button up, unclicked and unchecked.
    void refusedExitDuringMousePressCancelsTheClick()
    {
        auto form = makeForm();
        activate(form.get());
        auto *a = child<TMaskEdit>(form.get(), "medA");
        auto *dois = child<TRadioButton>(form.get(), "rbtDois");
        form->onAExit = [&] {
            MensErro(QStringLiteral("Recusado."), true);
        };
        a->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), a);
        QTest::mousePress(dois, Qt::LeftButton);
        QCOMPARE(m_presenter->texts(), QStringList{"Recusado."});
        QVERIFY(!dois->isDown());
        QTest::mouseRelease(dois, Qt::LeftButton);
        QCOMPARE(form->clicksDois, 0);
        // rbtUm stays the checked button of the group.
        QVERIFY(!dois->isChecked());
    }

    void keyDownUsesVirtualKeyCodes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("code");
        // Rows with Shift or Ctrl expect the same code as the plain key, with the modifier
        // reported through the shift state.
        QTest::newRow("F9") << int(Qt::Key_F9) << int(Qt::NoModifier) << 120;
        QTest::newRow("Shift+F9") << int(Qt::Key_F9) << int(Qt::ShiftModifier) << 120;
        QTest::newRow("Ctrl+F9") << int(Qt::Key_F9) << int(Qt::ControlModifier) << 120;
        QTest::newRow("F1") << int(Qt::Key_F1) << int(Qt::NoModifier) << 112;
        QTest::newRow("A") << int(Qt::Key_A) << int(Qt::NoModifier) << 65;
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << 13;
    }
    void keyDownUsesVirtualKeyCodes()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, code);
        auto form = makeForm();
        activate(form.get());
        auto *um = child<TRadioButton>(form.get(), "rbtUm");
        um->setFocus();
        QTest::keyClick(um, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A modifier held down reaches the handler first, as its own key.
        QVERIFY(!form->keys.isEmpty());
        QCOMPARE(form->keys.last(), quint16(code));
        // The shift state is compared directly with the Qt modifier flags passed to the key click.
        QCOMPARE(form->shifts.last(), Qt::KeyboardModifiers(modifiers));
    }

    void keyDownSwallowsWhenCodeSetToZero()
    {
        auto form = makeForm();
        activate(form.get());
        auto *um = child<TRadioButton>(form.get(), "rbtUm");
        auto *dois = child<TRadioButton>(form.get(), "rbtDois");
        um->setFocus();
        form->swallowKeys = true;
        QTest::keyClick(um, Qt::Key_Down);
        // rbtUm is checked by the layout, so it staying checked shows the Down arrow had no
        // effect.
        QVERIFY(um->isChecked()); // the arrow never reached the radio button
        form->swallowKeys = false;
        QTest::keyClick(um, Qt::Key_Down);
        // The arrow checks the next button of the group and raises its click.
        QTRY_VERIFY(dois->isChecked());
        QCOMPARE(form->clicksDois, 1);
    }

    void changeEventOnRealChangesOnly()
    {
        auto form = makeForm();
        activate(form.get());
        auto *a = child<TMaskEdit>(form.get(), "medA");
        a->setText(QStringLiteral("AB"));
        // One raise for the setText call, before any typing.
        QCOMPARE(form->changes, 1); // code setting the text raises it as typing does
        a->setFocus();
        // Cursor after "AB", so a typed letter is appended.
        a->setCursorPosition(2);
        // The mask refuses '%', so neither the text nor the counter moves.
        QTest::keyClick(a, Qt::Key_Percent); // rejected by the mask
        QCOMPARE(a->text(), QStringLiteral("AB"));
        QCOMPARE(form->changes, 1);
        QTest::keyClick(a, Qt::Key_C);
        QCOMPARE(a->text(), QStringLiteral("ABC"));
        QCOMPARE(form->changes, 2);
    }

    // The tab stops list only medA, medB and rbtUm, yet once rbtDois is checked, Tab from medB
    // must land on rbtDois.
    void checkedRadioIsTheTabStop()
    {
        auto form = makeForm();
        activate(form.get());
        auto *b = child<TMaskEdit>(form.get(), "medB");
        auto *um = child<TRadioButton>(form.get(), "rbtUm");
        auto *dois = child<TRadioButton>(form.get(), "rbtDois");
        dois->click();
        QVERIFY(dois->isChecked());
        b->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), b);
        QTest::keyClick(b, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), dois);
        Q_UNUSED(um);
    }
};

// QTEST_MAIN provides main with a QApplication; the moc include is needed because the Q_OBJECT
// class is defined in this file.
QTEST_MAIN(tst_Events)
#include "tst_events.moc"
