/*
 * Shows each notice or question as a modal QMessageBox parented to the current modal widget or
 * active window, with "\r" breaks turned into new lines. When CanUseTaskDialog gives true, message
 * and detail go into the box's text and informative text; otherwise they are joined with a blank
 * line into one text. AskYesNoCancel maps the pressed button to 6, 7 or 2.
 */
#include "mylib/msgdialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A modal widget comes first, so a box raised from inside another dialog stays on top of it;
// nullptr gives a box with no parent.
QWidget *ownerWindow()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    return nullptr;
}

QString joined(const QString &message, const QString &detail)
{
    // "Failed" and "Disk full" become "Failed\r\rDisk full", which displayText shows with a blank
    // line between.
    return detail.isEmpty() ? message : message + QStringLiteral("\r\r") + detail;
}

} // namespace

QString displayText(const QString &text)
{
    QString t = text;
    // CRLF is replaced first: "a\r\nb" becomes "a\nb", while doing the lone "\r" first would give
    // "a\n\nb".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

bool CanUseTaskDialog()
{
    return true;
}

void ShowMessageBox(const QString &message, const QString &detail, const QString &caption, int x, int y,
                    bool relativePosition)
{
    // Only the coordinates count: the box moves only when both x and y are 0 or more.
    Q_UNUSED(relativePosition);
    const QString title = caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
    QMessageBox box(QMessageBox::NoIcon, title, QString(), QMessageBox::Ok, ownerWindow());
    if (CanUseTaskDialog()) {
        box.setText(displayText(message));
        box.setInformativeText(displayText(detail));
    } else {
        box.setText(displayText(joined(message, detail)));
    }
    // Esc then works as OK.
    box.setEscapeButton(QMessageBox::Ok);
    if (x >= 0 && y >= 0)
        box.move(x, y);
    box.exec();
}

bool AskYesNo(const QString &message, const QString &detail, bool relativePosition, bool allowCancel)
{
    Q_UNUSED(relativePosition);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Verify"), QString(), QMessageBox::Yes | QMessageBox::No,
                    ownerWindow());
    if (CanUseTaskDialog()) {
        box.setText(displayText(message));
        box.setInformativeText(displayText(detail));
    } else {
        box.setText(displayText(joined(message, detail)));
    }
    box.setDefaultButton(QMessageBox::Yes);
    // Without allowCancel the question can be left only with Yes or No.
    box.setEscapeButton(allowCancel ? box.button(QMessageBox::No) : nullptr);
    // The close box would also leave without an answer, so it goes too.
    if (!allowCancel)
        box.setWindowFlag(Qt::WindowCloseButtonHint, false);
    return box.exec() == QMessageBox::Yes;
}

int AskYesNoCancel(const QString &message, const QString &detail, bool relativePosition)
{
    Q_UNUSED(relativePosition);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Verify"), QString(),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, ownerWindow());
    if (CanUseTaskDialog()) {
        box.setText(displayText(message));
        box.setInformativeText(displayText(detail));
    } else {
        box.setText(displayText(joined(message, detail)));
    }
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    // Yes gives 6, No gives 7; Cancel, Esc and the close box all give 2.
    switch (box.exec()) {
    case QMessageBox::Yes: return 6;
    case QMessageBox::No: return 7;
    default: return 2;
    }
}

void ShowMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), displayText(text), QMessageBox::Ok,
                    ownerWindow());
    box.exec();
}

bool ConfirmYesNo(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), displayText(text),
                    QMessageBox::Yes | QMessageBox::No, ownerWindow());
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void ShowError(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), displayText(text), QMessageBox::Ok,
                    ownerWindow());
    box.exec();
}
