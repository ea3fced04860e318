#pragma once

#include <QString>

class QWidget;

// Opens the help page with the desktop's viewer, or, where no program opens it (none there,
// or the desktop's opener answers that it failed), in a help window of the owner's own.
// Pressing F1 and seeing nothing is no answer: a missing page or one that cannot be read is
// said. Returns before the desktop answers.
void OpenHelpPage(const QString &path, QWidget &owner);

// The page in the owner's own help window (one, shown again on each call).
void ShowOwnHelpWindow(const QString &path, QWidget &owner);
