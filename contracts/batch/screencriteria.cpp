/*
 * Reads the criteria a batch screen's form declares through a dynamic property on its widgets,
 * writes their current values out as a criteria file, and enters such a file back into the form as
 * a user would. The constructor walks the focus chain once and builds the criteria in tab order.
 * Radios of one name become a single choice, and each list button is attached to a choice.
 * current() reads only controls that the selected layout offers, and selectLayout() switches the
 * layout through its combo. enter() first checks every line of a file against the screen, then
 * focuses and fills each criterion in tab order, stopping at the first error message shown.
 */
#include "screencriteria.h"

#include "batchscreen.h"
#include "controls.h"
#include "dateedit.h"
#include "failurepresenter.h"
#include "mask.h"
#include "pesquisalista.h"
#include "scriptedpick.h"
#include "tform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

namespace {

// Names the criterion a widget stands for; the constructor trims and lower-cases it, so "Data "
// and "data" are one criterion.
const char kCriterionProperty[] = "Criterio";
// Set on a list button; gives the caption of the choice radio the button belongs to, compared
// without case.
const char kListChoiceProperty[] = "CriterioLista";
// Entry format of a text edit; only "digitos" is known, and any other non-empty value is refused
// when the screen is read.
const char kFormatProperty[] = "CriterioFormato";

QString caption(const TRadioButton *radio)
{
    // The ampersand marks the mnemonic letter, so "&All" gives "All"; captions are what files
    // store and compare.
    return radio->text().remove(QLatin1Char('&'));
}

// Enabled and shown in the selected layout, so a user could reach it.
bool available(const QWidget *control, const QWidget *form)
{
    // isVisibleTo judges visibility relative to the form, so the result does not depend on whether
    // the form window itself is shown.
    return control->isEnabled() && control->isVisibleTo(form);
}

QString lineText(const QLineEdit *edit)
{
    return edit->text();
}

// A date edit's text with the blanks of the parts not typed dropped; empty when nothing is.
QString dateText(const TDateEditPlus *edit)
{
    const QString text = edit->Text();
    // An edit with nothing entered yields the empty string, the same value for which enter()
    // clears the edit.
    if (EmptyString(text))
        return {};
    // Only trailing whitespace is cut, so blanks between parts already typed stay in the value.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// Counts the error messages shown while criteria are entered (passing each on to the
// presenter in use), so entering stops at the first refusal even where the event boundary
// swallowed it.
class ErrorWatch final : public FailurePresenter
{
public:
    // Installs itself as the message presenter for its lifetime, keeping the previous one to
    // forward to and to restore.
    ErrorWatch()
        : m_previous(messagePresenter())
    {
        setMessagePresenter(this);
    }
    // Restores the previous presenter, also while stopOnError's exception unwinds, so watches must
    // nest like scopes.
    ~ErrorWatch() override { setMessagePresenter(m_previous); }
    // A copy would restore the presenter a second time.
    ErrorWatch(const ErrorWatch &) = delete;
    ErrorWatch &operator=(const ErrorWatch &) = delete;

    void show(Kind kind, const QString &text) override
    {
        // Messages of other kinds are passed on without counting.
        if (kind == Kind::Error)
            ++m_errors;
        m_previous->show(kind, text);
    }
    void showFailure(const QString &text) override
    {
        // A failure always counts; it goes to the previous presenter's failure display when that
        // presenter has one, else it is shown as an error.
        ++m_errors;
        if (auto *failures = dynamic_cast<FailurePresenter *>(m_previous))
            failures->showFailure(text);
        else
            m_previous->show(Kind::Error, text);
    }
    // Ends the entering once a message was shown; the message is the user's explanation.
    void stopOnError() const
    {
        // The count is never reset, so once a message was seen every later call throws as well.
        if (m_errors > 0)
            throw EAbort{};
    }

private:
    // Presenter in place before this watch; forwarded to, and restored on destruction.
    MessagePresenter *m_previous;
    int m_errors = 0;
};

} // namespace

// Captions in the order the radios were met in the focus chain; used in messages and in the
// list-button check.
QStringList ScreenCriteria::Criterion::choiceCaptions() const
{
    QStringList captions;
    for (const TRadioButton *radio : choices)
        captions << caption(radio);
    return captions;
}

ScreenCriteria::ScreenCriteria(BatchScreen *screen)
    : m_screen(screen)
    , m_form(screen->batchForm())
{
    TForm *form = m_form;
    // Maps a name to its index in m_criteria; indices rather than pointers, because appending may
    // move the list's elements.
    QHash<QString, qsizetype> byName;
    // Returns the criterion of that name, creating it at the end; a name met again is accepted
    // only when it is a choice both times, so several radios build one choice while a repeated
    // edit, or an edit and a radio sharing a name, is refused.
    auto criterionFor = [&](const QString &name, Criterion::Kind kind, QWidget *w) -> Criterion & {
        auto it = byName.constFind(name);
        if (it != byName.constEnd()) {
            Criterion &c = m_criteria[*it];
            if (c.kind != kind || kind != Criterion::Kind::Choice)
                throw EAppError(
                    QCoreApplication::translate("ScreenCriteria",
                                                "Critério '%1' declarado duas vezes no leiaute "
                                                "('%2').")
                        .arg(name, w->objectName()));
            return c;
        }
        byName.insert(name, m_criteria.size());
        Criterion c;
        c.name = name;
        c.kind = kind;
        m_criteria << c;
        // The reference is used at once, before a later append could move it.
        return m_criteria.last();
    };

    // The focus chain holds every widget of the form in tab order.
    QList<TButtonFlat *> buttons;
    // Starts after the form and stops on returning to it or on a null link, so each widget is met
    // once.
    for (QWidget *w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain()) {
        // Widgets without the property are skipped, as are those whose formOf is another form.
        const QString name = w->property(kCriterionProperty).toString().trimmed().toLower();
        if (name.isEmpty() || TForm::formOf(w) != form)
            continue;
        // Buttons are attached after the walk because a button may come before the radios of its
        // choice.
        if (auto *button = qobject_cast<TButtonFlat *>(w)) {
            buttons << button; // attached once every choice is known
        } else if (auto *radio = qobject_cast<TRadioButton *>(w)) {
            criterionFor(name, Criterion::Kind::Choice, w).choices << radio;
        } else if (qobject_cast<TDateEditPlus *>(w)) {
            criterionFor(name, Criterion::Kind::Date, w).control = w;
        } else if (qobject_cast<QLineEdit *>(w) && dynamic_cast<TWinControl *>(w)) {
            Criterion &c = criterionFor(name, Criterion::Kind::Text, w);
            c.control = w;
            const QString format = w->property(kFormatProperty).toString().trimmed();
            if (format == QLatin1String("digitos"))
                c.digitsOnly = true;
            else if (!format.isEmpty())
                throw EAppError(
                    QCoreApplication::translate("ScreenCriteria",
                                                "Formato de critério '%1' desconhecido em '%2'.")
                        .arg(format, w->objectName()));
        } else {
            // A criterion property on an unsupported widget is a layout error raised when the
            // screen is read, not something to skip.
            throw EAppError(QCoreApplication::translate(
                                "ScreenCriteria", "O componente '%1' não pode ser um critério.")
                                .arg(w->objectName()));
        }
    }
    // Each button must name an existing choice that has no button yet and one of that choice's
    // captions; with radios "All" and "Some", a button naming "some" is attached, one naming
    // "None" throws.
    for (TButtonFlat *button : std::as_const(buttons)) {
        const QString name = button->property(kCriterionProperty).toString().trimmed().toLower();
        auto it = byName.constFind(name);
        Criterion *c = it == byName.constEnd() ? nullptr : &m_criteria[*it];
        const QString choice = button->property(kListChoiceProperty).toString();
        if (!c || c->kind != Criterion::Kind::Choice || c->listButton ||
            !c->choiceCaptions().contains(choice, Qt::CaseInsensitive))
            throw EAppError(
                QCoreApplication::translate("ScreenCriteria",
                                            "Botão de lista '%1' sem escolha '%2' do critério "
                                            "'%3'.")
                    .arg(button->objectName(), choice, name));
        c->listButton = button;
        // Kept as the button gives it; later comparisons ignore case.
        c->listChoice = choice;
    }
}

// Linear search ignoring case, so a file may spell names in any case; the pointer points into
// m_criteria.
const ScreenCriteria::Criterion *ScreenCriteria::find(const QString &name) const
{
    for (const Criterion &c : m_criteria)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

CriteriaFile ScreenCriteria::current() const
{
    CriteriaFile file;
    const QString code = m_screen->reportCode();
    const int layout = m_screen->layoutList()->currentIndex();
    // The header records report code, layout index and caption, the save time, and a command line
    // that runs the report from this file.
    file.comments
        << QCoreApplication::translate("ScreenCriteria",
                                       "Critérios do relatório %1, leiaute %2 (%3).")
               .arg(code)
               .arg(layout)
               .arg(m_screen->layoutList()->currentText())
        << QCoreApplication::translate("ScreenCriteria", "Gravados em %1.")
               .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")))
        << QCoreApplication::translate("ScreenCriteria", "Para gerar o relatório sem a janela:")
        << QStringLiteral("  ") + commandLineHint(code, layout, QStringLiteral("ESTE_ARQUIVO"));

    // Lines come out in tab order; the first field, which in enter() is the file line reported on
    // errors, is left 0 here.
    for (const Criterion &c : m_criteria) {
        switch (c.kind) {
        case Criterion::Kind::Text:
            // A control the layout does not offer writes no line, so the file holds only what a
            // user could have entered.
            if (available(c.control, m_form))
                file.lines << CriteriaLine{0, c.name,
                                           lineText(qobject_cast<QLineEdit *>(c.control))};
            break;
        case Criterion::Kind::Date:
            if (available(c.control, m_form))
                file.lines << CriteriaLine{0, c.name,
                                           dateText(qobject_cast<TDateEditPlus *>(c.control))};
            break;
        case Criterion::Kind::Choice: {
            const TRadioButton *checked = nullptr;
            // With several radios checked the last one wins; with none checked the choice writes
            // nothing.
            for (const TRadioButton *radio : c.choices)
                if (radio->isChecked())
                    checked = radio;
            // The choice is dropped when its checked radio is hidden or disabled, even if other
            // radios of it are available.
            if (!checked || !available(checked, m_form))
                break;
            const QString value = caption(checked);
            file.lines << CriteriaLine{0, c.name, value};
            // Key lines follow only when the checked caption is the list button's choice, compared
            // without case.
            if (!c.listButton || value.compare(c.listChoice, Qt::CaseInsensitive) != 0)
                break;
            // The pick-list string the list button would hand to its pick list; it counts even
            // while the button is disabled.
            const std::optional<QString> list = m_screen->pickedList(c.listButton);
            if (!list)
                throw EAppError(QCoreApplication::translate("ScreenCriteria",
                                                            "O botão de lista '%1' não tem lista.")
                                    .arg(c.listButton->objectName()));
            // Each key becomes its own line under the key name, in the order pickListKeys gives
            // them.
            for (const QString &key : pickListKeys(*list))
                file.lines << CriteriaLine{0, c.keyName(), key};
            break;
        }
        }
    }
    return file;
}

void ScreenCriteria::selectLayout(int index)
{
    TComboBox *combo = m_screen->layoutList();
    // An out-of-range index lists every layout as "index = caption", or "nenhum" for an empty
    // combo; index 3 on a two-item combo reports "0 = …; 1 = …".
    if (index < 0 || index >= combo->count()) {
        QStringList names;
        for (int i = 0; i < combo->count(); ++i)
            names << QStringLiteral("%1 = %2").arg(i).arg(combo->itemText(i));
        throw ECriteriaError(
            0, QCoreApplication::translate("ScreenCriteria",
                                           "O relatório %1 não tem o leiaute %2. Leiautes: %3.")
                   .arg(m_screen->reportCode())
                   .arg(index)
                   .arg(names.isEmpty() ? QStringLiteral("nenhum")
                                        : names.join(QStringLiteral("; "))));
    }
    // Focusing the combo first lets the control being left run its exit handling; a refusal there
    // stops before the layout changes.
    ErrorWatch watch;
    m_form->focusControl(combo);
    watch.stopOnError();
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which is what TComboBox's OnChange listens to.
    emit combo->activated(index); // as a pick in the list raises it
    // Stops when the layout's change handler showed an error.
    watch.stopOnError();
}

namespace {

// What the file asks of one criterion.
struct Entry
{
    const CriteriaLine *line = nullptr; // the value line, if any
    // Line of the first key, on which key errors are reported.
    const CriteriaLine *firstKeyLine = nullptr;
    // Keys in file order, duplicates included.
    QStringList keys;
    TRadioButton *radio = nullptr; // the choice asked for
    bool skip = false;             // asks for what the control already holds
};

} // namespace

void ScreenCriteria::enter(const CriteriaFile &file)
{
    // Stays 0 while the file is only checked; during entering it holds the line being entered, and
    // it is cleared once all went through.
    m_failedLine = 0;
    // Focus moves are verified below through the application's focus widget, which needs the
    // form's window to be the active one.
    if (!m_form->window()->isActiveWindow())
        throw EAppError(
            QCoreApplication::translate("ScreenCriteria",
                                        "A janela da tela %1 não está ativa: os critérios não "
                                        "podem ser informados.")
                .arg(m_screen->screenCode()));

    // The whole file is checked against the screen before anything is entered.
    QStringList known;
    // Names offered in the unknown-criterion message; list criteria add their key name.
    for (const Criterion &c : m_criteria) {
        known << c.name;
        if (c.listButton)
            known << c.keyName();
    }
    QHash<const Criterion *, Entry> entries;
    for (const CriteriaLine &line : file.lines) {
        const Criterion *c = find(line.name);
        bool isKey = false;
        // A name ending in ".chave" that is no criterion itself names keys of the criterion before
        // the suffix; "cliente.chave" is accepted only if "cliente" has a list button.
        if (!c && line.name.endsWith(QLatin1String(".chave"))) {
            c = find(line.name.chopped(6));
            isKey = c && c->listButton;
            if (!isKey)
                c = nullptr;
        }
        if (!c)
            throw ECriteriaError(line.line,
                                 QCoreApplication::translate("ScreenCriteria",
                                                             "critério desconhecido \"%1\". "
                                                             "Critérios desta tela: %2.")
                                     .arg(shownValue(line.name), known.join(QStringLiteral(", "))));
        Entry &entry = entries[c];
        if (isKey) {
            if (line.value.isEmpty())
                throw ECriteriaError(line.line, QCoreApplication::translate(
                                                    "ScreenCriteria", "chave vazia em \"%1\".")
                                                    .arg(line.name));
            // Key lines may repeat; all are gathered, and the first gives the line reported for
            // key errors.
            if (!entry.firstKeyLine)
                entry.firstKeyLine = &line;
            entry.keys << line.value;
            continue;
        }
        // A criterion's value may appear only once; key lines do not count as its value.
        if (entry.line)
            throw ECriteriaError(line.line,
                                 QCoreApplication::translate("ScreenCriteria",
                                                             "o critério \"%1\" já foi informado "
                                                             "na linha %2.")
                                     .arg(line.name)
                                     .arg(entry.line->line));
        entry.line = &line;
        if (c->kind == Criterion::Kind::Choice) {
            // Captions match without case; if two radios share a caption the last is taken.
            for (TRadioButton *radio : c->choices)
                if (caption(radio).compare(line.value, Qt::CaseInsensitive) == 0)
                    entry.radio = radio;
            if (!entry.radio)
                throw ECriteriaError(
                    line.line, QCoreApplication::translate(
                                   "ScreenCriteria", "valor \"%1\" inválido para \"%2\"; use %3.")
                                   .arg(shownValue(line.value), c->name,
                                        c->choiceCaptions().join(QStringLiteral(" ou "))));
        }
        // An empty value passes, since the pattern matches zero digits.
        if (c->digitsOnly) {
            static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
            if (!digits.match(line.value).hasMatch())
                throw ECriteriaError(
                    line.line, QCoreApplication::translate("ScreenCriteria",
                                                           "o valor \"%1\" de \"%2\" deve ter "
                                                           "só dígitos.")
                                   .arg(shownValue(line.value), c->name));
        }
        if (c->kind == Criterion::Kind::Date && !line.value.isEmpty()) {
            // Earlier dates are the edits' "no date": a range would silently open.
            const QDate date = QDate::fromString(line.value, QStringLiteral("dd/MM/yyyy"));
            // A value that does not parse is not refused here; the comparison after entering
            // reports it.
            if (date.isValid() && date.year() < 1900)
                throw ECriteriaError(
                    line.line, QCoreApplication::translate("ScreenCriteria",
                                                           "a data \"%1\" de \"%2\" é anterior "
                                                           "a 01/01/1900.")
                                   .arg(shownValue(line.value), c->name));
        }
    }
    const QString layoutName = m_screen->layoutList()->currentText();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const Criterion *c = it.key();
        Entry &entry = it.value();
        // Keys need a value line choosing the list button's caption; keys without one, or with
        // another radio chosen, are refused.
        if (entry.firstKeyLine &&
            (!entry.radio || caption(entry.radio).compare(c->listChoice, Qt::CaseInsensitive) != 0))
            throw ECriteriaError(entry.firstKeyLine->line,
                                 QCoreApplication::translate("ScreenCriteria",
                                                             "chaves de \"%1\" só valem com %1=%2.")
                                     .arg(c->name, c->listChoice));
        if (!entry.line)
            continue;
        // For a choice, availability is judged on the radio asked for, not on the group.
        QWidget *target = c->kind == Criterion::Kind::Choice ? entry.radio : c->control;
        if (available(target, m_form))
            continue;
        // A criterion this layout does not offer is accepted only when it asks for what the
        // control holds already.
        bool same = false;
        // Text compares without case and a date exactly; a choice counts as the same only when its
        // radio is already checked and no keys are asked for, since keys would need the list
        // opened.
        if (c->kind == Criterion::Kind::Text)
            same = lineText(qobject_cast<QLineEdit *>(c->control))
                       .compare(entry.line->value, Qt::CaseInsensitive) == 0;
        else if (c->kind == Criterion::Kind::Date)
            same = dateText(qobject_cast<TDateEditPlus *>(c->control)) == entry.line->value;
        else
            same = entry.radio->isChecked() && entry.keys.isEmpty();
        if (!same)
            throw ECriteriaError(entry.line->line,
                                 QCoreApplication::translate(
                                     "ScreenCriteria", "o critério \"%1\" não está disponível no "
                                                       "leiaute \"%2\".")
                                     .arg(c->name, layoutName));
        // Skipped entries are neither focused nor changed in the entering pass.
        entry.skip = true;
    }

    // Then each criterion in tab order, as the user would enter it.
    ErrorWatch watch;
    // Focus goes through the form as a tab would, so the previous control's exit handling runs;
    // then the focus widget must map to the control, else the value would land elsewhere.
    auto focus = [&](QWidget *control) {
        m_form->focusControl(control);
        watch.stopOnError(); // leaving the previous control may have been refused
        if (m_form->controlOf(QApplication::focusWidget()) != control)
            throw EAppError(
                QCoreApplication::translate("ScreenCriteria", "O controle '%1' não recebeu o foco.")
                    .arg(control->objectName()));
    };
    // Entering follows m_criteria, which is tab order, not the order of the file's lines.
    for (const Criterion &c : m_criteria) {
        auto it = entries.constFind(&c);
        if (it == entries.constEnd() || !it->line || it->skip)
            continue;
        const Entry &entry = *it;
        const QString &value = entry.line->value;
        // Set before each step, so an exception leaves the line being entered in m_failedLine.
        m_failedLine = entry.line->line;
        switch (c.kind) {
        case Criterion::Kind::Text: {
            auto *edit = qobject_cast<QLineEdit *>(c.control);
            focus(edit);
            edit->setText(value); // raises the change event, as typing does
            watch.stopOnError();
            // The edit may reshape or reject the text; a result differing beyond case is refused,
            // e.g. an edit limited to 5 characters given "123456" would hold "12345".
            if (edit->text().compare(value, Qt::CaseInsensitive) != 0)
                throw ECriteriaError(
                    entry.line->line,
                    QCoreApplication::translate("ScreenCriteria",
                                                "o campo de \"%1\" não aceita \"%2\" (ficaria "
                                                "\"%3\").")
                        .arg(c.name, shownValue(value), shownValue(edit->text())));
            break;
        }
        case Criterion::Kind::Date: {
            auto *edit = qobject_cast<TDateEditPlus *>(c.control);
            focus(edit);
            // An empty value clears the date rather than setting empty text.
            if (value.isEmpty())
                edit->Clear();
            else
                edit->setText(value);
            watch.stopOnError();
            // Compared exactly, so the value must be written the way the edit shows it, hence the
            // dd/mm/aaaa hint.
            if (dateText(edit) != value)
                throw ECriteriaError(
                    entry.line->line,
                    QCoreApplication::translate("ScreenCriteria",
                                                "o campo de \"%1\" não aceita \"%2\" (ficaria "
                                                "\"%3\"); use dd/mm/aaaa.")
                        .arg(c.name, shownValue(value), shownValue(dateText(edit))));
            break;
        }
        case Criterion::Kind::Choice: {
            focus(entry.radio);
            // click() rather than setChecked, so the OnClick handler runs as for a mouse click.
            entry.radio->click(); // checks it and raises its click event
            watch.stopOnError();
            if (entry.keys.isEmpty())
                break;
            // From here, failures are reported on the first key line.
            m_failedLine = entry.firstKeyLine->line;
            if (!c.listButton->isEnabled())
                throw ECriteriaError(
                    entry.firstKeyLine->line,
                    QCoreApplication::translate("ScreenCriteria",
                                                "o botão de lista de \"%1\" está desabilitado.")
                        .arg(c.name));
            // Lives across the click; calls() afterwards tells whether the button asked it for a
            // pick.
            ScriptedPick pick(entry.keys);
            c.listButton->click();
            watch.stopOnError();
            if (pick.calls() == 0)
                throw EAppError(QCoreApplication::translate(
                                    "ScreenCriteria", "O botão de lista '%1' não abriu a lista.")
                                    .arg(c.listButton->objectName()));
            break;
        }
        }
    }
    // Cleared only on success; any exception above leaves the failing line in place.
    m_failedLine = 0;
}
