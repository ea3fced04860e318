#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The program's notices and short questions. Each takes a message (shown as the main
// instruction) and an optional detail text (shown below it).

// Whether the modern two-part dialog is used (true on every desktop Qt supports). The other,
// classic way shows one text: the message, two line breaks and the detail text.
bool CanUseTaskDialog();

// Chooses the classic way (false) or the modern way (true) for the following dialogs.
void setTaskDialogsAvailable(bool available);

// The one text of the classic way: the message, and "\r\r" + detail when a detail is given.
QString joinedMessageText(const QString &message, const QString &detail);

// Result codes of AskYesNoCancel.
constexpr int idYes = 6;
constexpr int idNo = 7;
constexpr int idCancel = 2;

// A notice with an OK button and no icon; an empty caption means the application title.
// With x and y both 0 or more its top-left corner goes there, captioned with the title.
void ShowMessageBox(const QString &message, const QString &detail = QString(), const QString &caption = QString(),
                    int x = -1, int y = -1, bool relativePosition = false);

// A Yes/No question captioned "Verify", with the question icon and Yes as default; true
// only for Yes. Only allowCancel lets Esc or the close box end it (counting as No).
bool AskYesNo(const QString &message, const QString &detail = QString(), bool relativePosition = false,
              bool allowCancel = false);

// A Yes/No/Cancel question captioned "Verify": 6 Yes, 7 No, 2 Cancel (also Esc and the
// close box).
int AskYesNoCancel(const QString &message, const QString &detail = QString(), bool relativePosition = false);

// A warning with a button for each choice, the first the default, captioned with the
// application title. Returns the index of the button pressed; Esc and the close box choose
// the last one.
int AskChoice(const QString &message, const QString &detail, const QStringList &choices);

// The plain notice of the toolkit (application title, one OK button, no icon).
void ShowMessage(const QString &text);

// A Yes/No confirmation with the question icon, captioned with the application title.
bool ConfirmYesNo(const QString &text);

// The general error report: a failure the user must see, with the system's text.
void ShowError(const QString &text);

// Message texts use "\r" as line break; dialogs show it as a new line.
QString displayText(const QString &text);
