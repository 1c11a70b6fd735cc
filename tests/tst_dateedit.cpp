// The date edit that can be empty: typing, emptiness, day counts, the refusal of a text that is
// not a date, and its calendar popup.
#include "controls.h"
#include "dateedit.h"
#include "errors.h"
#include "mask.h"
#include "testsupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Seven names from Sunday on, set on every Window's date edit; index 0 lines up with calendar
// column 0 because the calendar starts its weeks on Sunday, so calendarWeekdays checks column n
// against entry n.
const QStringList kNomeSemana = {QStringLiteral("Domingo"), QStringLiteral("Segunda"),
                                 QStringLiteral("Terça"),   QStringLiteral("Quarta"),
                                 QStringLiteral("Quinta"),  QStringLiteral("Sexta"),
                                 QStringLiteral("Sábado")};

// A window with another edit and the date edit, shown and active.
struct Window
{
    // The plain line edit comes first so a test can move the focus off the date edit and see
    // whether a refusal or a focus change touches it. The window is shown and activated here
    // because focus and key tests only work in an active window.
    Window()
    {
        auto *layout = new QVBoxLayout(&top);
        other = new QLineEdit(&top);
        other->setObjectName(QStringLiteral("other"));
        date = new TDateEditPlus(&top);
        date->setObjectName(QStringLiteral("depData"));
        date->setNomeSemana(kNomeSemana);
        layout->addWidget(other);
        layout->addWidget(date);
        top.show();
        activate();
    }
    // Both calls are made and the test then waits until the window reports itself active. A failed
    // QVERIFY here returns from activate only, recording the failure for the running test.
    void activate()
    {
        top.activateWindow();
        QApplication::setActiveWindow(&top);
        QVERIFY(QTest::qWaitForWindowActive(&top));
    }
    // Parent of the two edits, which are deleted with it; tests also parent extra widgets to it.
    QWidget top;
    // Holds the focus whenever a test needs it away from the date edit.
    QLineEdit *other;
    TDateEditPlus *date;
};

// Index of the calendar's cell that shows the day in the month on display.
QModelIndex dayCell(QCalendarWidget *calendar, int day)
{
    // Scans every cell of the calendar's grid row by row and returns the first whose shown text is
    // the day number. For a day of 15 or more in a six-week grid, only the shown month can hold
    // it, so the match is that month's day. If nothing matches, the empty index at the end is
    // returned and callers check isValid.
    auto *view = calendar->findChild<QTableView *>();
    QAbstractItemModel *model = view->model();
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            if (model->data(index).toString() == QString::number(day))
                return index;
        }
    return {};
}

} // namespace

class tst_DateEdit : public QObject
{
    Q_OBJECT
private slots:
    void emptyEdit();
    void typing_data();
    void typing();
    void getDate_data();
    void getDate();
    void setDate();
    void colour();
    void checkValidDate_data();
    void checkValidDate();
    void keyDownRouted();
    void calendarWeekdays();
    void calendarPickWithEnter();
    void calendarPickWithClick();
    void calendarEscape();
    void calendarSixWeeks();
    void calendarKeys_data();
    void calendarKeys();
    void calendarToday();
    void shortYear_data();
    void shortYear();
    void clickThenType_data();
    void clickThenType();
};

// The empty edit shows only the mask's blanks and slashes, which EmptyString counts as empty;
// GetDate gives 0.0 for it, the same number that getDate_data expects for 30/12/1899, so the count
// alone cannot tell empty from that day.
void tst_DateEdit::emptyEdit()
{
    TDateEditPlus edit;
    QCOMPARE(edit.Text(), QStringLiteral("  /  /    "));
    QVERIFY(EmptyString(edit.Text()));
    QCOMPARE(edit.GetDate(), 0.0);
    QVERIFY(!edit.date().isValid());

    // Clear and setting a null string both bring the edit back to the blank mask.
    edit.setText(QStringLiteral("05/06/2024"));
    QVERIFY(!EmptyString(edit.Text()));
    edit.Clear();
    QVERIFY(EmptyString(edit.Text()));
    QCOMPARE(edit.GetDate(), 0.0);
    edit.setText(QString());
    QVERIFY(EmptyString(edit.Text()));
    // The calendar button never takes the focus, the edit takes it for the widget.
    QCOMPARE(edit.calendarButton()->focusPolicy(), Qt::NoFocus);
    // The focus proxy is the inner line edit, so giving the widget focus puts the caret straight
    // into the text.
    QCOMPARE(edit.focusProxy(), edit.lineEdit());
}

void tst_DateEdit::typing_data()
{
    // Each row types its keys from the start of the empty edit and gives the text shown and the
    // date read. The "1/5/2024" row shows a slash that jumps to the next section and leaves a
    // blank, giving "1 /5 /2024" and still 1 May 2024. A two-digit year stays short in the text
    // while typing and is read as 2024. "31042024" keeps its text but reads as no date. A ninth
    // digit has no place left and is dropped.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("digits only") << "25122024"
                                 << "25/12/2024" << QDate(2024, 12, 25);
    QTest::newRow("with separators") << "25/12/2024"
                                     << "25/12/2024" << QDate(2024, 12, 25);
    QTest::newRow("letters rejected") << "2a5x122024"
                                      << "25/12/2024" << QDate(2024, 12, 25);
    QTest::newRow("short day by separator") << "1/5/2024"
                                            << "1 /5 /2024" << QDate(2024, 5, 1);
    QTest::newRow("two-digit year") << "010524"
                                    << "01/05/24  " << QDate(2024, 5, 1);
    QTest::newRow("day and month only") << "0105"
                                        << "01/05/    " << QDate(QDate::currentDate().year(), 5, 1);
    QTest::newRow("two-digit year 20") << "010520"
                                       << "01/05/20  " << QDate(2020, 5, 1);
    QTest::newRow("half typed") << "01"
                                << "01/  /    " << QDate();
    QTest::newRow("no such day") << "31042024"
                                 << "31/04/2024" << QDate();
    QTest::newRow("extra digits ignored") << "010520249"
                                          << "01/05/2024" << QDate(2024, 5, 1);
}

void tst_DateEdit::typing()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    Window w;
    // SetFocus must reach the line edit, or the key clicks below would go nowhere.
    w.date->SetFocus();
    QVERIFY(w.date->lineEdit()->hasFocus());
    // Moves the caret to position 0 without selecting, so the first key fills the day section.
    w.date->lineEdit()->home(false);
    QTest::keyClicks(w.date->lineEdit(), typed);
    QCOMPARE(w.date->Text(), text);
    QCOMPARE(w.date->date(), date);
    // Even a half-typed or impossible date leaves the edit non-empty.
    QVERIFY(!EmptyString(w.date->Text()));
}

void tst_DateEdit::getDate_data()
{
    // Days are counted with 30/12/1899 as 0. Worked: 01/01/1900 is 2, and 01/03/1900 is 2 + 31 +
    // 28 = 61 because 1900 has a 28-day February. From 29/02/2024 (45351) to 25/12/2024 is 275
    // days from March to November plus 25, which gives 45651. A day before day zero gives a
    // negative number, and any text that is not a date gives 0.0.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("days");
    QTest::newRow("day zero") << "30/12/1899" << 0.0;
    QTest::newRow("day one") << "31/12/1899" << 1.0;
    QTest::newRow("1900") << "01/01/1900" << 2.0;
    QTest::newRow("after 1900 february") << "01/03/1900" << 61.0;
    QTest::newRow("leap day") << "29/02/2024" << 45351.0;
    QTest::newRow("christmas 2024") << "25/12/2024" << 45651.0;
    QTest::newRow("before day zero") << "29/12/1899" << -1.0;
    QTest::newRow("not a leap year") << "29/02/2023" << 0.0;
    QTest::newRow("day 0") << "00/01/2024" << 0.0;
    QTest::newRow("month 13") << "12/13/2024" << 0.0;
    QTest::newRow("year 0") << "01/01/0000" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blank") << "  /  /    " << 0.0;
    QTest::newRow("no year, current year")
        << "01/01/    " << dateToDateTime(QDate(QDate::currentDate().year(), 1, 1));
    QTest::newRow("three-digit year") << "01/01/202 " << 0.0;
}

void tst_DateEdit::getDate()
{
    QFETCH(QString, text);
    QFETCH(double, days);
    // No window or focus is needed; setText alone fills the text that GetDate reads.
    TDateEditPlus edit;
    edit.setText(text);
    QCOMPARE(edit.GetDate(), days);
}

void tst_DateEdit::setDate()
{
    TDateEditPlus edit;
    // The text comes out zero-padded as dd/MM/yyyy, and GetDate agrees with dateToDateTime for the
    // same day.
    edit.setDate(QDate(2025, 1, 7));
    QCOMPARE(edit.Text(), QStringLiteral("07/01/2025"));
    QCOMPARE(edit.date(), QDate(2025, 1, 7));
    QCOMPARE(edit.GetDate(), dateToDateTime(QDate(2025, 1, 7)));
    // An invalid QDate empties the edit.
    edit.setDate(QDate());
    QVERIFY(EmptyString(edit.Text()));
}

// A valid date shows in ValidDateColor; anything else in the normal text colour.
void tst_DateEdit::colour()
{
    TDateEditPlus edit;
    // The check that the normal colour is not blue keeps the comparisons below able to tell the
    // two colours apart.
    edit.setValidDateColor(Qt::blue);
    const QColor normal = edit.palette().color(QPalette::Text);
    QVERIFY(normal != QColor(Qt::blue));
    // The colour is read from the inner line edit's palette, where it is applied, not from the
    // widget's own.
    auto textColour = [&] {
        return edit.lineEdit()->palette().color(QPalette::Text);
    };
    QCOMPARE(textColour(), normal);
    edit.setText(QStringLiteral("10/10/2024"));
    QCOMPARE(textColour(), QColor(Qt::blue));
    // Day 32 is no date, so the text turns back to the normal colour.
    edit.setText(QStringLiteral("32/10/2024"));
    QCOMPARE(textColour(), normal);
    edit.setText(QStringLiteral("10/10/2024"));
    // Changing the colour by name recolours a date already shown, without setting the text again;
    // "clRed" gives pure red.
    edit.setValidDateColorName(QStringLiteral("clRed"));
    QCOMPARE(textColour(), QColor(255, 0, 0));
    edit.Clear();
    QCOMPARE(textColour(), normal);
}

void tst_DateEdit::checkValidDate_data()
{
    // An empty edit passes the check. A date with a missing part, a short year or an impossible
    // day is refused.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("valid") << "15/08/2024" << false;
    QTest::newRow("no such day") << "30/02/2024" << true;
    QTest::newRow("day only") << "15/  /    " << true;
    QTest::newRow("three-digit year") << "15/08/202 " << true;
    QTest::newRow("one-digit year") << "15/08/2   " << true;
}

// A refusal puts the focus into the edit first, then shows the message, then aborts.
void tst_DateEdit::checkValidDate()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    // The presenter keeps an entry for each message shown during the test, and the checks below
    // read its kind, text and focus.
    RecordingPresenter presenter;
    Window w;
    w.date->setText(text);
    // The focus is moved away first, so an accepted date can be seen to leave it where it is.
    w.other->setFocus();
    QVERIFY(w.other->hasFocus());

    bool aborted = false;
    // A refusal arrives as an EAbort exception; the test catches it so it can inspect what was
    // recorded.
    try {
        w.date->CheckValidDate();
    } catch (const EAbort &) {
        aborted = true;
    }
    QCOMPARE(aborted, refused);
    if (!refused) {
        QVERIFY(presenter.entries.isEmpty());
        QVERIFY(w.other->hasFocus());
        return;
    }
    QCOMPARE(presenter.entries.size(), 1);
    QCOMPARE(presenter.entries.at(0).kind, MessagePresenter::Kind::Error);
    QCOMPARE(presenter.entries.at(0).text, QStringLiteral("Data inválida."));
    // The message entry names the inner line edit as the widget to focus.
    QCOMPARE(presenter.entries.at(0).focus.data(), w.date->lineEdit());
    // A refusal leaves the text as it was; an empty setText shows as the blank mask.
    QCOMPARE(w.date->Text(), text.isEmpty() ? QStringLiteral("  /  /    ") : text);
}

// Keys reach the OnKeyDown handler; a key the handler clears goes no further.
void tst_DateEdit::keyDownRouted()
{
    Window w;
    QList<quint16> seen;
    // The key is passed by reference, so setting it to 0 in the handler swallows it. The handler
    // still sees the '7' before it clears it.
    w.date->OnKeyDown = [&](QObject *sender, quint16 &key, TShiftState) {
        QCOMPARE(sender, w.date);
        seen << key;
        if (key == '7')
            key = 0;
    };
    w.date->SetFocus();
    w.date->lineEdit()->home(false);
    QTest::keyClick(w.date->lineEdit(), Qt::Key_F9);
    QTest::keyClicks(w.date->lineEdit(), QStringLiteral("1712"));
    // F9 also reaches the handler, listed first, and adds nothing to the text.
    QCOMPARE(seen, (QList<quint16>{120, '1', '7', '1', '2'}));
    // With the '7' swallowed, "112" is what goes in: day 11, then a month of "2" with one blank.
    QCOMPARE(w.date->Text(), QStringLiteral("11/2 /    "));
}

void tst_DateEdit::calendarWeekdays()
{
    Window w;
    // The calendar is built only when first opened, so it is null until the button is clicked.
    QVERIFY(!w.date->calendar());
    QTest::mouseClick(w.date->calendarButton(), Qt::LeftButton);
    QCalendarWidget *calendar = w.date->calendar();
    QVERIFY(calendar);
    QTRY_VERIFY(calendar->isVisible());
    QVERIFY(calendar->isWindow());
    QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
    // The full names where they fit the columns, else their first three letters; the full name
    // is the tooltip either way, and no heading is wider than its column.
    QStringList shown;
    // Labels are named weekday0 to weekday6. Each must show its full name or a prefix of at least
    // three letters, must carry the full name as its tooltip, and must fit its own width.
    for (int column = 0; column < 7; ++column) {
        auto *label = calendar->findChild<QLabel *>(QStringLiteral("weekday%1").arg(column));
        QVERIFY(label);
        QVERIFY(label->isVisible());
        QCOMPARE(label->toolTip(), kNomeSemana.at(column));
        QVERIFY2(kNomeSemana.at(column).startsWith(label->text()) && label->text().size() >= 3,
                 qPrintable(label->text()));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        shown << label->text();
    }
    // The headings are either all full or all three letters, never a mix.
    QVERIFY(shown == kNomeSemana ||
            shown == QStringList({"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sáb"}));
    QCOMPARE(w.date->weekdayName(Qt::Sunday), QStringLiteral("Domingo"));
    QCOMPARE(w.date->weekdayName(Qt::Saturday), QStringLiteral("Sábado"));
    // Names set while the calendar exists show at once; missing names fall back to the locale.
    w.date->setNomeSemana({QStringLiteral("D"), QStringLiteral("S")});
    auto *tuesday = calendar->findChild<QLabel *>(QStringLiteral("weekday2"));
    QCOMPARE(calendar->findChild<QLabel *>(QStringLiteral("weekday1"))->text(),
             QStringLiteral("S"));
    QCOMPARE(tuesday->text(), w.date->locale().dayName(Qt::Tuesday, QLocale::ShortFormat));
    // Escape on the grid closes the popup.
    QTest::keyClick(calendar->findChild<QTableView *>(), Qt::Key_Escape);
    QTRY_VERIFY(!calendar->isVisible());
}

void tst_DateEdit::calendarPickWithEnter()
{
    Window w;
    w.date->setText(QStringLiteral("10/03/2024"));
    w.date->SetFocus();
    w.date->showCalendar();
    QCalendarWidget *calendar = w.date->calendar();
    QTRY_VERIFY(calendar->isVisible());
    // The calendar opens on the edit's date; arrow keys move, Enter picks.
    QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 10));
    auto *view = calendar->findChild<QTableView *>();
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 18));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(w.date->Text(), QStringLiteral("18/03/2024"));
    QCOMPARE(w.date->GetDate(), dateToDateTime(QDate(2024, 3, 18)));
    // The focus goes back to the line edit once the popup closes; QTRY waits for that to happen.
    QTRY_VERIFY(w.date->lineEdit()->hasFocus());
}

void tst_DateEdit::calendarPickWithClick()
{
    Window w;
    w.date->SetFocus();
    // An empty edit opens the calendar on today; F4 opens it from the keyboard.
    QTest::keyClick(w.date->lineEdit(), Qt::Key_F4);
    QCalendarWidget *calendar = w.date->calendar();
    QVERIFY(calendar);
    QTRY_VERIFY(calendar->isVisible());
    // Today is also the month shown, so the click below picks the 15th of the current month.
    QCOMPARE(calendar->selectedDate(), QDate::currentDate());
    const QDate today = QDate::currentDate();
    const QModelIndex cell = dayCell(calendar, 15);
    QVERIFY(cell.isValid());
    auto *view = calendar->findChild<QTableView *>();
    // The click lands at the centre of the 15th's cell in the grid's viewport.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(w.date->date(), QDate(today.year(), today.month(), 15));
}

void tst_DateEdit::calendarEscape()
{
    Window w;
    w.date->setText(QStringLiteral("01/02/2024"));
    QTest::mouseClick(w.date->calendarButton(), Qt::LeftButton);
    QCalendarWidget *calendar = w.date->calendar();
    QTRY_VERIFY(calendar->isVisible());
    auto *view = calendar->findChild<QTableView *>();
    // Right moves the selection to 2 February; Escape throws it away and leaves the text as it
    // was.
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Escape);
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(w.date->Text(), QStringLiteral("01/02/2024"));
}

// March 2024 spans six weeks: every row is on show, and moving to the last day keeps the first
// row in view (the grid never scrolls).
void tst_DateEdit::calendarSixWeeks()
{
    // 1 March 2024 is a Friday, so with Sunday first the rows start on 25 February and on 3, 10,
    // 17, 24 and 31 March, six in all, with the 31st alone on the last row.
    Window w;
    w.date->setText(QStringLiteral("01/03/2024"));
    w.date->SetFocus();
    w.date->showCalendar();
    QCalendarWidget *calendar = w.date->calendar();
    QTRY_VERIFY(calendar->isVisible());
    auto *view = calendar->findChild<QTableView *>();
    // A row counts as shown when its first cell lies wholly inside the viewport.
    auto allRowsShown = [&] {
        const QRect viewport = view->viewport()->rect();
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QRect cell = view->visualRect(view->model()->index(row, 0));
            if (!viewport.contains(cell))
                return false;
        }
        return true;
    };
    QCOMPARE(view->model()->rowCount(), 6);
    QVERIFY(allRowsShown());
    QVERIFY(dayCell(calendar, 31).isValid());
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 31));
    QVERIFY(allRowsShown());
    // The scroll bar must stay at the top after End, so no row has been scrolled out.
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 1));
    QVERIFY(allRowsShown());
    // The whole popup lies below or above the edit, on the screen.
    QVERIFY(calendar->screen()->availableGeometry().contains(calendar->geometry()));
}

void tst_DateEdit::calendarKeys_data()
{
    // Worked moves: Down from 28 March is 7 days later, 4 April. Up from 5 March goes 7 days back
    // across the 29-day February to 27 February. Page down from 31 January keeps the day where it
    // can and falls back to February's last day, the 29th. Page down then End from 15 March gives
    // 30 April.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QDate>("selected");
    QTest::newRow("right") << "31/03/2024" << QList<int>{Qt::Key_Right} << QDate(2024, 4, 1);
    QTest::newRow("left") << "01/03/2024" << QList<int>{Qt::Key_Left} << QDate(2024, 2, 29);
    QTest::newRow("down a week") << "28/03/2024" << QList<int>{Qt::Key_Down} << QDate(2024, 4, 4);
    QTest::newRow("up a week") << "05/03/2024" << QList<int>{Qt::Key_Up} << QDate(2024, 2, 27);
    QTest::newRow("page down") << "31/01/2024" << QList<int>{Qt::Key_PageDown}
                               << QDate(2024, 2, 29);
    QTest::newRow("page up") << "15/03/2024" << QList<int>{Qt::Key_PageUp} << QDate(2024, 2, 15);
    QTest::newRow("home") << "15/03/2024" << QList<int>{Qt::Key_Home} << QDate(2024, 3, 1);
    QTest::newRow("end of february")
        << "15/02/2024" << QList<int>{Qt::Key_End} << QDate(2024, 2, 29);
    QTest::newRow("page down, end")
        << "15/03/2024" << QList<int>{Qt::Key_PageDown, Qt::Key_End} << QDate(2024, 4, 30);
}

// Keys move the selection; Enter picks it into the edit and closes the popup.
void tst_DateEdit::calendarKeys()
{
    QFETCH(QString, from);
    QFETCH(QList<int>, keys);
    QFETCH(QDate, selected);
    Window w;
    w.date->setText(from);
    w.date->SetFocus();
    w.date->showCalendar();
    QCalendarWidget *calendar = w.date->calendar();
    QTRY_VERIFY(calendar->isVisible());
    auto *view = calendar->findChild<QTableView *>();
    for (int key : keys)
        QTest::keyClick(view, Qt::Key(key));
    QCOMPARE(calendar->selectedDate(), selected);
    // The month on show must follow the selection across a month's edge.
    QCOMPARE(calendar->monthShown(), selected.month());
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(w.date->date(), selected);
}

// "Hoje" and the T key pick today.
void tst_DateEdit::calendarToday()
{
    Window w;
    w.date->setText(QStringLiteral("01/03/2024"));
    w.date->SetFocus();
    w.date->showCalendar();
    QCalendarWidget *calendar = w.date->calendar();
    QTRY_VERIFY(calendar->isVisible());
    // The today button is found by its object name; the "&" in its text marks the mnemonic letter.
    auto *today = calendar->findChild<QPushButton *>(QStringLiteral("todayButton"));
    QVERIFY(today);
    QCOMPARE(today->text(), QStringLiteral("&Hoje"));
    QVERIFY(today->isVisible());
    today->click();
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(w.date->date(), QDate::currentDate());
    // The same calendar object opens again, so the pointer taken above is still used.
    w.date->setText(QStringLiteral("01/03/2024"));
    w.date->showCalendar();
    QTRY_VERIFY(calendar->isVisible());
    // T on the grid picks today as the button does.
    QTest::keyClick(calendar->findChild<QTableView *>(), Qt::Key_T);
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(w.date->date(), QDate::currentDate());
}

// A two-digit year is read in a window of a hundred years (00-49 this century, 50-99 the last
// one), a missing year as the current one; leaving the edit writes the date out in full.
void tst_DateEdit::shortYear_data()
{
    // Each row gives the keys typed and the text after the focus leaves. A short year is expanded,
    // and a day or month typed as one digit is padded with 0. "290223" is no date, since 2023 has
    // no leap day, so its text is left short, blanks and all.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    const QString year = QString::number(QDate::currentDate().year());
    QTest::newRow("26") << "010126"
                        << "01/01/2026";
    QTest::newRow("00") << "291200"
                        << "29/12/2000";
    QTest::newRow("49") << "311249"
                        << "31/12/2049";
    QTest::newRow("50") << "010150"
                        << "01/01/1950";
    QTest::newRow("99") << "311299"
                        << "31/12/1999";
    QTest::newRow("separators") << "1/1/26"
                                << "01/01/2026";
    QTest::newRow("no year") << "0503"
                             << "05/03/" + year;
    QTest::newRow("leap day of 24") << "290224"
                                    << "29/02/2024";
    QTest::newRow("no leap day in 23") << "290223"
                                       << "29/02/23  ";
    QTest::newRow("four digits unchanged") << "01011926"
                                           << "01/01/1926";
}

void tst_DateEdit::shortYear()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    RecordingPresenter presenter;
    Window w;
    w.date->SetFocus();
    w.date->lineEdit()->home(false);
    QTest::keyClicks(w.date->lineEdit(), typed);
    // Leaving the edit by Tab is what writes the date out in full.
    w.other->setFocus(Qt::TabFocusReason);
    QCOMPARE(w.date->Text(), text);
    // The check run by an action reads the same date, and writes it out as well.
    w.date->setText(typed);
    bool refused = false;
    try {
        w.date->CheckValidDate();
    } catch (const EAbort &) {
        refused = true;
    }
    // The check refuses exactly when the edit reads no valid date.
    QCOMPARE(refused, !w.date->date().isValid());
    if (!refused)
        QCOMPARE(w.date->Text(), text);
}

// Builds the program's main, which runs every private slot of tst_DateEdit as a test, each _data
// slot feeding the slot of the same name.
QTEST_MAIN(tst_DateEdit)
#include "tst_dateedit.moc"

// A click lands past the end of what a masked edit holds (an empty one is all blanks): typing
// then goes on after the entered characters instead of being refused.
void tst_DateEdit::clickThenType_data()
{
    // Rows with dateEdit false use a four-letter masked edit; its upper-case rule turns "1a" into
    // "1A". The date rows start empty or with the year still blank.
    QTest::addColumn<bool>("dateEdit");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty branch code") << false << ""
                                       << "1a"
                                       << "1A";
    QTest::newRow("branch code begun") << false << "AB"
                                       << "c"
                                       << "ABC";
    QTest::newRow("empty date") << true << ""
                                << "25122024"
                                << "25/12/2024";
    QTest::newRow("date without year") << true << "25/12/    "
                                       << "2024"
                                       << "25/12/2024";
}

void tst_DateEdit::clickThenType()
{
    QFETCH(bool, dateEdit);
    QFETCH(QString, preset);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    Window w;
    // The masked edit is not in the window's layout, so it is sized and shown by hand. Its width
    // puts the click below past any text it holds.
    TMaskEdit mask(&w.top);
    mask.setEditMask(QStringLiteral(">aaaa;0; "));
    mask.resize(80, 21);
    mask.show();
    QLineEdit *edit = dateEdit ? w.date->lineEdit() : &mask;
    edit->setText(preset);
    // Near the right edge, past the entered characters.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
    // Lets the focus change from the click arrive before typing starts.
    QCoreApplication::processEvents();
    QVERIFY(edit->hasFocus());
    QTest::keyClicks(edit, typed);
    QCOMPARE(dateEdit ? w.date->Text() : mask.text(), text);
}
