/*
 * Every user-visible message is routed through messagePresenter(), which returns the presenter
 * installed by setMessagePresenter or, when none is installed, a built-in QMessageBox presenter.
 * MensErro shows an error and can then throw EAbort to unwind its caller. guarded runs a callable
 * and never lets an exception escape. It ends silently on EAbort, because that message has already
 * been shown. Any other exception goes to reportException, which turns it into text and hands it
 * to the presenter, through showFailure when the presenter is a FailurePresenter.
 */
#include "errors.h"

#include "failurepresenter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>

// The QString is kept so that message() returns the text unchanged, without going through the
// std::string behind what().
EAppError::EAppError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{}

MessagePresenter::~MessagePresenter() = default;

FailurePresenter::~FailurePresenter() = default;

namespace {

class MessageBoxPresenter final : public MessagePresenter
{
public:
    void show(Kind kind, const QString &text) override
    {
        QWidget *parent = QApplication::activeWindow();
        // The title of the window the message is about (the screen's caption), else the
        // application's name.
        QString title;
        // The loop checks the focus widget first and then walks up its parents, stopping at the
        // first non-empty title.
        for (QWidget *w = QApplication::focusWidget(); w && title.isEmpty(); w = w->parentWidget())
            title = w->windowTitle();
        if (title.isEmpty() && parent)
            title = parent->windowTitle();
        if (title.isEmpty())
            title = QApplication::applicationDisplayName();
        const QMessageBox::Icon icon = kind == Kind::Error     ? QMessageBox::Critical
                                       : kind == Kind::Warning ? QMessageBox::Warning
                                                               : QMessageBox::Information;
        QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
        // Wide enough for the whole title in the window frame (a narrow box elides it). The
        // frame shows the application's name after the title, in a bold font.
        QString shown = title;
        const QString application = QGuiApplication::applicationDisplayName();
        if (!application.isEmpty() && !title.contains(application))
            shown += QStringLiteral(" \u2014 ") + application;
        QFont bold = box.font();
        bold.setBold(true);
        // For example, a bold title 200 px wide gives a 200 * 5 / 4 + 120 = 370 px spacer. Placed
        // in a new row that spans every column, it sets the box's minimum width.
        const int titleWidth = QFontMetrics(bold).horizontalAdvance(shown) * 5 / 4 + 120;
        if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
            grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                          grid->rowCount(), 0, 1, grid->columnCount());
        box.exec();
    }
};

MessageBoxPresenter g_messageBoxPresenter;
// Null means the built-in box is used, so setMessagePresenter(nullptr) brings the default back.
MessagePresenter *g_presenter = nullptr;

} // namespace

MessagePresenter *messagePresenter()
{
    return g_presenter ? g_presenter : &g_messageBoxPresenter;
}

void setMessagePresenter(MessagePresenter *presenter)
{
    g_presenter = presenter;
}

void MensErro(const QString &text, bool Abort)
{
    messagePresenter()->show(MessagePresenter::Kind::Error, text);
    // EAbort is thrown only after the box has closed. guarded and reportException both treat it as
    // already reported.
    if (Abort)
        throw EAbort{};
}

void reportException(std::exception_ptr error)
{
    QString text;
    try {
        // The exception is rethrown so the catch clauses can classify it. EAppError must be caught
        // before std::exception, since it derives from std::runtime_error; otherwise its text
        // would come from what() through fromLocal8Bit.
        std::rethrow_exception(error);
    } catch (const EAbort &) {
        return;
    } catch (const EAppError &e) {
        text = e.message();
    } catch (const std::exception &e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QCoreApplication::translate("Errors", "Erro inesperado.");
    }
    try {
        MessagePresenter *presenter = messagePresenter();
        // Only a presenter that also implements FailurePresenter gets showFailure; any other
        // presenter receives a plain error.
        if (auto *failures = dynamic_cast<FailurePresenter *>(presenter))
            failures->showFailure(text);
        else
            presenter->show(MessagePresenter::Kind::Error, text);
    } catch (...) {
        // A presenter that fails has nobody left to report to.
    }
}

// Returns true only when f ran to its end. noexcept is safe because every exception is caught
// below.
bool guarded(const std::function<void()> &f) noexcept
{
    try {
        f();
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (...) {
        reportException(std::current_exception());
        return false;
    }
}
