#pragma once

#include <QDialog>

class QCommandLinkButton;

// Asks which note a dropped file replaces: two command links, "Note 1" (result 6) and
// "Note 2" (result 7). Esc and the close box cancel (result 0).
class WhichNoteDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int Note1 = 6;
    static constexpr int Note2 = 7;

    explicit WhichNoteDialog(QWidget *owner);

    QCommandLinkButton *note1Button() const { return m_note1; }
    QCommandLinkButton *note2Button() const { return m_note2; }

private:
    QCommandLinkButton *m_note1;
    QCommandLinkButton *m_note2;
};
