#pragma once

#include <QIcon>

// The program's icon for its windows and the tray, from the PNG sizes built into the program
// (no image plugin needed; each size drawn for its grid).
QIcon QuilloryIcon();
