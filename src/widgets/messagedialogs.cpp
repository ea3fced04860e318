#include "widgets/messagedialogs.h"

#include "platform/log.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

namespace {

// A path or a note's text is shown as typed: "<b>" or "<img …>" in it is never rendered.
void showAsPlainText(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    for (QLabel *label : box.findChildren<QLabel *>())
        if (label->objectName() == QLatin1String("qt_msgbox_informativelabel"))
            label->setTextFormat(Qt::PlainText);
}

bool taskDialogsAvailable = true;

QWidget *ownerWindow()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    // At start-up the main window is shown but not yet active: a notice belongs to it all the
    // same, so the window manager keeps it above the window and lets it have the focus.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Window)
            return w;
    return nullptr;
}

QString applicationTitle()
{
    return QApplication::applicationDisplayName();
}

// Shows the box and waits for its answer. A screen reader announces the box with its whole
// text, not only its title.
int execAnnounced(QMessageBox &box)
{
    QStringList texts{box.text()};
    if (!box.informativeText().isEmpty())
        texts << box.informativeText();
    box.setAccessibleDescription(texts.join(QLatin1Char('\n')));
    // A notice shown at start-up can be up before the main window maps; the window manager then
    // gives the main window the focus, though the notice blocks it, and keys would go nowhere.
    // The notice takes the focus back.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &box, [&box](QWindow *focused) {
        if (focused && focused->type() == Qt::Window && box.isVisible() && QApplication::activeModalWidget() == &box)
            box.activateWindow();
    });
    return box.exec();
}

// A message box that, unless told otherwise, can be left only through its buttons: Esc and
// the close box do nothing.
class MessageBox : public QMessageBox {
public:
    MessageBox(Icon icon, const QString &caption, StandardButtons buttons, bool cancellable)
        : QMessageBox(icon, caption, QString(), buttons, ownerWindow())
        , m_cancellable(cancellable)
    {
        setObjectName(QStringLiteral("messagebox"));
        if (!cancellable)
            setWindowFlag(Qt::WindowCloseButtonHint, false);
    }

    // The two pieces of text, shown the modern way (main instruction and detail below it) or
    // joined into one text the classic way.
    void setTexts(const QString &message, const QString &detail)
    {
        if (!CanUseTaskDialog()) {
            setText(displayText(joinedMessageText(message, detail)));
            showAsPlainText(*this);
            return;
        }
        setText(displayText(message));
        setInformativeText(displayText(detail));
        showAsPlainText(*this);
        if (auto *instruction = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            QFont larger = instruction->font();
            larger.setPointSizeF(larger.pointSizeF() * 1.25);
            instruction->setFont(larger);
        }
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!m_cancellable && event->matches(QKeySequence::Cancel))
            return;
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        if (!m_cancellable && !clickedButton()) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    bool m_cancellable;
};

} // namespace

QString displayText(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

bool CanUseTaskDialog()
{
    return taskDialogsAvailable;
}

void setTaskDialogsAvailable(bool available)
{
    taskDialogsAvailable = available;
}

QString joinedMessageText(const QString &message, const QString &detail)
{
    return detail.isEmpty() ? message : message + QStringLiteral("\r\r") + detail;
}

void ShowMessageBox(const QString &message, const QString &detail, const QString &caption, int x, int y,
                    bool relativePosition)
{
    // Dialogs are centred on their owner window wherever Qt places them; the flag asks for
    // nothing more.
    Q_UNUSED(relativePosition);
    const bool positioned = x >= 0 && y >= 0;
    // A positioned notice always carries the application title.
    const QString title = positioned || caption.isEmpty() ? applicationTitle() : caption;
    MessageBox box(QMessageBox::NoIcon, title, QMessageBox::Ok, true);
    box.setTexts(message, detail);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    if (positioned)
        box.move(x, y);
    execAnnounced(box);
}

bool AskYesNo(const QString &message, const QString &detail, bool relativePosition, bool allowCancel)
{
    Q_UNUSED(relativePosition);
    // The classic Yes/No box has no way out but its two buttons, whatever the flag says.
    const bool cancellable = CanUseTaskDialog() && allowCancel;
    MessageBox box(QMessageBox::Question, QStringLiteral("Verify"), QMessageBox::Yes | QMessageBox::No, cancellable);
    box.setTexts(message, detail);
    box.setDefaultButton(QMessageBox::Yes);
    if (cancellable)
        box.setEscapeButton(QMessageBox::No);
    return execAnnounced(box) == QMessageBox::Yes;
}

int AskYesNoCancel(const QString &message, const QString &detail, bool relativePosition)
{
    Q_UNUSED(relativePosition);
    MessageBox box(QMessageBox::Question, QStringLiteral("Verify"),
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, true);
    box.setTexts(message, detail);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (execAnnounced(box)) {
    case QMessageBox::Yes: return idYes;
    case QMessageBox::No: return idNo;
    default: return idCancel;
    }
}

int AskChoice(const QString &message, const QString &detail, const QStringList &choices)
{
    // Also in the log, with the detail that names places.
    qCWarning(lcQuillory).noquote()
        << "asked:" << QString(message + QLatin1Char(' ') + detail).replace(QLatin1Char('\r'), QLatin1Char(' '));
    MessageBox box(QMessageBox::Warning, applicationTitle(), QMessageBox::NoButton, true);
    box.setTexts(message, detail);
    QList<QPushButton *> buttons;
    for (qsizetype i = 0; i < choices.size(); ++i)
        buttons << box.addButton(choices[i], i == 0                    ? QMessageBox::AcceptRole
                                             : i == choices.size() - 1 ? QMessageBox::RejectRole
                                                                       : QMessageBox::ActionRole);
    if (buttons.isEmpty())
        return -1;
    box.setDefaultButton(buttons.first());
    box.setEscapeButton(buttons.last());
    execAnnounced(box);
    const int chosen = int(buttons.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
    return chosen < 0 ? int(buttons.size()) - 1 : chosen;
}

void ShowMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), displayText(text), QMessageBox::Ok, ownerWindow());
    showAsPlainText(box);
    execAnnounced(box);
}

bool ConfirmYesNo(const QString &text)
{
    QMessageBox box(QMessageBox::Question, applicationTitle(), displayText(text), QMessageBox::Yes | QMessageBox::No,
                    ownerWindow());
    box.setDefaultButton(QMessageBox::Yes);
    showAsPlainText(box);
    return execAnnounced(box) == QMessageBox::Yes;
}

void ShowError(const QString &text)
{
    // Also in the log, which outlives the dismissed dialog.
    qCWarning(lcQuillory).noquote() << "error shown:" << QString(text).replace(QLatin1Char('\r'), QLatin1Char(' '));
    QMessageBox box(QMessageBox::Critical, applicationTitle(), displayText(text), QMessageBox::Ok, ownerWindow());
    showAsPlainText(box);
    execAnnounced(box);
}
