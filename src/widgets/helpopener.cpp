/*
 * Opens a help page: OpenHelpPage checks that the file exists and hands it to the desktop, and the
 * desktop's failure callback falls back to ShowOwnHelpWindow, which reuses the owner's single
 * HelpWindow child.
 */
#include "widgets/helpopener.h"

#include "platform/log.h"
#include "platform/shell.h"
#include "widgets/helpwindow.h"
#include "widgets/messagedialogs.h"

#include <QFileInfo>

void OpenHelpPage(const QString &path, QWidget &owner)
{
    if (!QFileInfo(path).isFile()) {
        qCWarning(lcQuillory) << "help file missing:" << path;
        ShowMessageBox(QStringLiteral("Cannot find the help file"), path);
        return;
    }
    // The desktop's answer may come later; the window goes on meanwhile.
    shell::OpenLocalDocument(path, &owner, [path, owner = &owner](const QString &reason) {
        qCInfo(lcQuillory).noquote() << "no program opened the help file; showing it in the help window:" << path
                                     << reason;
        ShowOwnHelpWindow(path, *owner);
    });
}

void ShowOwnHelpWindow(const QString &path, QWidget &owner)
{
    // Only direct children are searched; a newly made window is owned by owner, so later calls
    // find and reuse it.
    auto *window = owner.findChild<HelpWindow *>(QString(), Qt::FindDirectChildrenOnly);
    if (!window)
        window = new HelpWindow(&owner);
    if (!window->showPage(path))
        ShowMessageBox(QStringLiteral("The help file could not be read"), path);
}
