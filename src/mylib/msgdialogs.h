#pragma once

#include <QString>

class QWidget;

// The program's notices and short questions. Each takes a message (shown as the main
// instruction) and an optional detail text (shown below it).

// Whether the modern two-part dialog is used (true on every desktop Qt supports).
bool CanUseTaskDialog();

// A notice with an OK button; an empty caption means the application title.
void ShowMessageBox(const QString &message, const QString &detail = QString(), const QString &caption = QString(),
                    int x = -1, int y = -1, bool relativePosition = false);

// A Yes/No question captioned "Verify"; true only for Yes.
bool AskYesNo(const QString &message, const QString &detail = QString(), bool relativePosition = false,
              bool allowCancel = false);

// A Yes/No/Cancel question captioned "Verify": 6 Yes, 7 No, 2 Cancel.
int AskYesNoCancel(const QString &message, const QString &detail = QString(), bool relativePosition = false);

// The plain notice of the toolkit (application title, one OK button, no icon).
void ShowMessage(const QString &text);

// A Yes/No confirmation with the question icon, captioned with the application title.
bool ConfirmYesNo(const QString &text);

// The general error report: a failure the user must see, with the system's text.
void ShowError(const QString &text);

// Message texts use "\r" as line break; dialogs show it as a new line.
QString displayText(const QString &text);
