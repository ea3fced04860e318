#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class SpellChecker;
class TRichEdit;

// The spelling part of the note menu: suggestions, "Add to dictionary" and "Ignore" at its
// top for a misspelled word, and the "Spelling" submenu (the dictionaries, "Check spelling").
// Gives both panes their spelling marks.
class SpellingMenu : public QObject {
    Q_OBJECT
public:
    // The submenu goes before `before`; checker: the system's dictionaries when none is given.
    SpellingMenu(QMenu &menu, QAction *before, const QList<TRichEdit *> &panes, QObject *parent,
                 SpellChecker *checker = nullptr);

    // The stored choice; an empty language is the user's own. The dictionary loads once the
    // first pane has painted.
    void apply(bool enabled, const QString &language);
    bool enabled() const;
    // The dictionary in use, and the one the user chose (empty: the user's language).
    QString language() const;
    QString choice() const { return m_choice; }
    SpellChecker &checker() { return *m_checker; }

    // Before the note menu shows for the pane: what its word at the right-click, or at the
    // caret when opened from the keyboard, needs goes at the top.
    void prepare(TRichEdit &pane);

    static constexpr int mostSuggestions = 5;

signals:
    // The user changed a spelling setting: store the settings.
    void settingsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearWordItems();
    void fillSubmenu();
    void start();
    void addWord(const QString &word);

    QMenu &m_menu;
    QMenu *m_submenu = nullptr;
    SpellChecker *m_checker = nullptr;
    QList<TRichEdit *> m_panes;
    QList<QAction *> m_wordItems;
    bool m_started = false;
    bool m_enabled = true;
    QString m_language;
    QString m_choice;
    // The right-click that opens the menu: its pane and the text position under it.
    QPointer<TRichEdit> m_clickPane;
    int m_clickPosition = -1;
};
