#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QTextEdit;
class TRichEdit;

// The keyboard's way between the two notes and into their menu, for people who work without
// a mouse:
//  - F6 moves the caret to the other note and Shift+F6 back (with two notes both go to the
//    other one); each note keeps its own caret and selection;
//  - Shift+F10 and the Menu key ask for the note menu at the caret.
// No key the program binds otherwise is among them.
class NoteKeyboard : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        // The note the focus went to with F6 or Shift+F6.
        std::function<void(TRichEdit &pane)> noteEntered;
        // Shift+F10 or the Menu key in this note.
        std::function<void(TRichEdit &pane)> menuRequested;
    };

    NoteKeyboard(TRichEdit *upper, TRichEdit *lower, Handlers handlers, QObject *parent = nullptr);

    enum class Key { None, NextNote, PreviousNote, NoteMenu };
    // F6 alone, Shift+F6, and Shift+F10 or the Menu key alone; modifier sets are compared as
    // a whole, the keypad flag aside.
    static Key keyOf(int qtKey, Qt::KeyboardModifiers modifiers);

    // Where a menu opened from the keyboard appears, in screen coordinates: at the left end
    // of the caret's line, just below it (on the last visible line: at the pane's lower
    // edge); at the pane's top left corner when the caret is scrolled out of sight.
    static QPoint caretMenuPosition(const QTextEdit &pane);

    // The other note gets the focus, its caret and selection as it left them, in sight.
    void moveFrom(TRichEdit &pane);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TRichEdit *m_upper;
    TRichEdit *m_lower;
    Handlers m_handlers;
};
