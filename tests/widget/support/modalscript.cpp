/*
 * A 10 ms timer looks for the application's active modal widget and passes each visible one to the
 * next queued answer, after logging its description. Answers are taken from the front, so their
 * order must match the order the dialogs appear. Once the queue is empty, any further dialog is
 * logged with an "unexpected " prefix and then rejected or hidden. The static factories build
 * answers that click a button by its text, fill and submit a file dialog, press Escape, or close
 * the window.
 */
#include "support/modalscript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

ModalScript::ModalScript(QList<Answer> answers)
    : m_answers(std::move(answers))
    , m_timer(new QTimer(this))
{
    // The timer fires from whatever event loop is running, so it still runs inside a modal
    // dialog's own exec loop while that dialog blocks the code under test.
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, &ModalScript::poll);
    m_timer->start();
}

ModalScript::~ModalScript() = default;

void ModalScript::poll()
{
    QWidget *dialog = QApplication::activeModalWidget();
    // A modal widget that exists but is not yet shown is left for a later tick.
    if (!dialog || !dialog->isVisible())
        return;
    if (m_answers.isEmpty()) {
        m_seen << QStringLiteral("unexpected ") + describe(dialog);
        // Not close(): a question without a cancel path ignores it.
        if (auto *modal = qobject_cast<QDialog *>(dialog))
            modal->reject();
        else
            dialog->hide();
        return;
    }
    // The description is taken before the answer runs, because the answer closes the dialog.
    m_seen << describe(dialog);
    m_answers.takeFirst()(dialog);
}

// The text part depends on the dialog's kind: a message box gives its main text; a file dialog
// gives its selected filter and then the file-name field in brackets, e.g. "Save: Notes (*.rtf)
// [a.rtf]"; any other dialog gives a child label named "instruction", or nothing after the colon.
QString ModalScript::describe(QWidget *dialog)
{
    QString text;
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        text = box->text();
    } else if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
        // The filter it opens with and the file name it offers.
        const auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        text =
            files->selectedNameFilter() + QStringLiteral(" [") + (name ? name->text() : QString()) + QLatin1Char(']');
    } else if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("instruction"))) {
        text = label->text();
    }
    return dialog->windowTitle() + QStringLiteral(": ") + text;
}

ModalScript::Answer ModalScript::click(const QString &buttonText)
{
    return [buttonText](QWidget *dialog) {
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            if (button->text().remove(QLatin1Char('&')) == buttonText && button->isVisible()) {
                button->click();
                return;
            }
        // When no button matches, a warning is logged and the dialog is closed, so the test goes
        // on instead of hanging.
        qWarning("no button %s", qPrintable(buttonText));
        dialog->close();
    };
}

ModalScript::Answer ModalScript::saveAs(const QString &path, const QString &nameFilter)
{
    return [path, nameFilter](QWidget *dialog) {
        // A dialog that is not a file dialog is only closed, and its description in seen() shows
        // the mismatch.
        auto *files = qobject_cast<QFileDialog *>(dialog);
        if (!files) {
            dialog->close();
            return;
        }
        files->selectNameFilter(nameFilter);
        files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        files->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
    };
}

ModalScript::Answer ModalScript::escape()
{
    // Escape goes through the dialog's normal key handling, which is the same path a user's key
    // press takes.
    return [](QWidget *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); };
}

ModalScript::Answer ModalScript::closeBox()
{
    return [](QWidget *dialog) { dialog->close(); };
}
