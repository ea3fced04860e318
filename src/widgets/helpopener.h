#pragma once

#include <QString>

class QWidget;

// Opens the help page with the desktop's viewer, or, where no program opens it, in a help
// window of the owner's own (one, shown again on each call). Pressing F1 and seeing nothing
// is no answer: a missing page or one that cannot be read is said.
void OpenHelpPage(const QString &path, QWidget &owner);
