#pragma once

class QAction;
class TRichEdit;

// The editor menu's items whose state follows the current pane.
struct EditorMenuItems {
    QAction *undo = nullptr;
    QAction *clear = nullptr;
    QAction *clearRecycle = nullptr;
    QAction *cut = nullptr;
    QAction *copy = nullptr;
    QAction *deleteRecycle = nullptr;
    QAction *sendEmail = nullptr;
    QAction *openUrl = nullptr;
    QAction *shellDivider = nullptr;
    QAction *selectAll = nullptr;
    QAction *saveSelection = nullptr;
};

// Enables and shows the items for what the pane holds and has selected, before the menu
// opens; every other item is left alone.
void prepareEditorMenu(const TRichEdit &pane, const EditorMenuItems &items);
