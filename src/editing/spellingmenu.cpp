/*
 * Adds spelling to the note menu in two places. A Spelling submenu, rebuilt each time it is about
 * to show, turns checking on and chooses a dictionary. For a misspelled word, suggestion, add and
 * ignore items appear at the top of the menu. Each pane gets a SpellMarks, and all panes share one
 * SpellChecker. The viewport filter records where a right-click landed, and prepare uses that
 * position or the caret. Settings given to apply reach the checker only once start has run after
 * the first paint.
 */
#include "editing/spellingmenu.h"

#include "platform/spellingfolders.h"
#include "richtext/richedit.h"
#include "richtext/spellchecker.h"
#include "richtext/spellmarks.h"
#include "widgets/afterfirstpaint.h"
#include "widgets/messagedialogs.h"

#include <QAbstractTextDocumentLayout>
#include <QActionGroup>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

SpellingMenu::SpellingMenu(QMenu &menu, QAction *before, const QList<TRichEdit *> &panes, QObject *parent,
                           SpellChecker *checker)
    : QObject(parent)
    , m_menu(menu)
    , m_checker(checker)
    , m_panes(panes)
{
    // When no checker is passed, one is created with this object as its parent.
    if (!m_checker)
        m_checker =
            new SpellChecker(spellingfolders::dictionaryFolders(), spellingfolders::personalDictionaryPath(), this);
    m_submenu = new QMenu(QStringLiteral("Spelling"), &menu);
    m_submenu->setObjectName(QStringLiteral("spellingMenu"));
    m_submenu->menuAction()->setObjectName(QStringLiteral("spellingMenuItem"));
    menu.insertMenu(before, m_submenu);
    connect(m_submenu, &QMenu::aboutToShow, this, &SpellingMenu::fillSubmenu);
    for (TRichEdit *pane : panes) {
        new SpellMarks(*pane, *m_checker);
        // The filter sits on the viewport, where the mouse presses arrive, not on the pane.
        pane->viewport()->installEventFilter(this);
    }
    // The dictionary takes half a second to load: not before the notes are on screen.
    if (!panes.isEmpty())
        afterFirstPaint(*panes.first(), [this] { start(); });
}

void SpellingMenu::apply(bool enabled, const QString &language)
{
    m_enabled = enabled;
    m_choice = language;
    // An empty choice means the user's language. The dictionary picked from those installed is
    // stored, while m_choice keeps the empty choice so that later toggles still follow the user's
    // language.
    m_language = SpellChecker::dictionaryFor(language.isEmpty() ? spellingfolders::userLanguage() : language,
                                             m_checker->dictionaries());
    // Before start, the values are only stored, so no dictionary is loaded before the first paint.
    if (m_started)
        start();
}

void SpellingMenu::start()
{
    m_started = true;
    if (m_language.isEmpty())
        m_language = SpellChecker::dictionaryFor(spellingfolders::userLanguage(), m_checker->dictionaries());
    m_checker->setEnabled(m_enabled);
    m_checker->setLanguage(m_language);
}

bool SpellingMenu::enabled() const
{
    return m_enabled;
}

QString SpellingMenu::language() const
{
    return m_language;
}

bool SpellingMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        for (TRichEdit *pane : std::as_const(m_panes)) {
            if (pane->viewport() != watched)
                continue;
            // Only a click on the text itself names a word: not one beside or below it.
            const QPointF at =
                mouse->position() + QPointF(pane->horizontalScrollBar()->value(), pane->verticalScrollBar()->value());
            // Any press in this viewport replaces the record; a left click clears m_clickPane, so
            // a later keyboard menu falls back to the caret.
            m_clickPane = mouse->button() == Qt::RightButton ? pane : nullptr;
            m_clickPosition = pane->document()->documentLayout()->hitTest(at, Qt::ExactHit);
        }
    }
    return QObject::eventFilter(watched, event);
}

void SpellingMenu::clearWordItems()
{
    for (QAction *item : std::as_const(m_wordItems)) {
        m_menu.removeAction(item);
        item->deleteLater();
    }
    m_wordItems.clear();
}

void SpellingMenu::prepare(TRichEdit &pane)
{
    clearWordItems();
    // A right-click names the word under the pointer; the keyboard the one at the caret.
    const int position = m_clickPane == &pane ? m_clickPosition : pane.textCursor().position();
    m_clickPane = nullptr;
    SpellMarks *marks = SpellMarks::of(pane);
    const std::optional<Misspelling> word = marks && position >= 0 ? marks->misspellingAt(position) : std::nullopt;
    if (!word)
        return;
    // Word items go above the current first item. value(0) gives null on an empty menu, and
    // inserting before null appends.
    QAction *top = m_menu.actions().value(0);
    const auto add = [&](const QString &caption, const char *name) {
        auto *item = new QAction(caption, &m_menu);
        item->setObjectName(QLatin1String(name));
        m_menu.insertAction(top, item);
        m_wordItems.append(item);
        return item;
    };
    const QStringList suggestions = m_checker->suggestions(word->word, mostSuggestions);
    for (const QString &suggestion : suggestions) {
        // Doubling & keeps an ampersand in a suggestion from being taken as a mnemonic marker.
        QAction *item = add(QString(suggestion).replace(QLatin1Char('&'), QStringLiteral("&&")), "spellSuggestion");
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        connect(item, &QAction::triggered, marks,
                [marks, word = *word, suggestion] { marks->replace(word, suggestion); });
    }
    if (suggestions.isEmpty())
        add(QStringLiteral("No suggestions"), "spellNoSuggestions")->setEnabled(false);
    connect(add(QStringLiteral("&Add to dictionary"), "spellAdd"), &QAction::triggered, this,
            [this, text = word->word] { addWord(text); });
    connect(add(QStringLiteral("&Ignore"), "spellIgnore"), &QAction::triggered, m_checker,
            [checker = m_checker, text = word->word] { checker->ignoreWord(text); });
    QAction *separator = new QAction(&m_menu);
    separator->setSeparator(true);
    separator->setObjectName(QStringLiteral("spellSeparator"));
    m_menu.insertAction(top, separator);
    m_wordItems.append(separator);
}

void SpellingMenu::addWord(const QString &word)
{
    QString error;
    if (!m_checker->addWord(word, &error))
        ShowError(QStringLiteral("Cannot save the word \"%1\" to %2.\r%3")
                      .arg(word, QDir::toNativeSeparators(m_checker->personalPath()), error));
}

void SpellingMenu::fillSubmenu()
{
    // The previous QActionGroup is deleted explicitly; clear() removes the items, but groups
    // parented to the submenu would otherwise pile up on each opening.
    qDeleteAll(m_submenu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly));
    m_submenu->clear();
    const QStringList dictionaries = m_checker->dictionaries();
    if (dictionaries.isEmpty()) {
        m_submenu->addAction(QStringLiteral("No dictionary is installed"))->setEnabled(false);
        return;
    }
    QAction *check = m_submenu->addAction(QStringLiteral("Check spelling"));
    check->setObjectName(QStringLiteral("spellCheckItem"));
    check->setCheckable(true);
    check->setChecked(m_enabled);
    connect(check, &QAction::toggled, this, [this](bool on) {
        apply(on, m_choice);
        emit settingsChanged();
    });
    m_submenu->addSeparator();
    auto *group = new QActionGroup(m_submenu);
    for (const QString &dictionary : dictionaries) {
        QAction *item = m_submenu->addAction(SpellChecker::displayName(dictionary));
        item->setData(dictionary);
        item->setCheckable(true);
        // Marks the dictionary in use, which may differ from m_choice when that choice was empty.
        item->setChecked(dictionary == m_language);
        item->setActionGroup(group);
        // Keeps the current on/off state and stores this dictionary as the explicit choice.
        connect(item, &QAction::triggered, this, [this, dictionary] {
            apply(m_enabled, dictionary);
            emit settingsChanged();
        });
    }
}
