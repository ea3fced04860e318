// Spelling checked as you type: which words are marked, that the marks never reach the note,
// the note menu's spelling items and their order, the personal dictionary.
#include "editing/spellingmenu.h"
#include "richtext/richedit.h"
#include "richtext/spellchecker.h"
#include "richtext/spellmarks.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlockFormat>
#include <QTextCursor>

namespace {

const QString systemFolder = QStringLiteral("/usr/share/hunspell");

bool haveEnglish()
{
    return SpellChecker::installedDictionaries({systemFolder}).contains(QStringLiteral("en_US"));
}

QStringList words(const QList<Misspelling> &marks)
{
    QStringList found;
    for (const Misspelling &mark : marks)
        found.append(mark.word);
    return found;
}

// Red pixels in the band under the pane's text [start, end) (a word's line box from its middle
// down, as a wave may reach into the next line's top), in an image of the viewport's part at
// origin.
int redUnder(const TRichEdit &pane, const QImage &image, int start, int end, QPoint origin = QPoint())
{
    QTextCursor cursor(pane.document());
    cursor.setPosition(start);
    const QRect first = pane.cursorRect(cursor);
    cursor.setPosition(end);
    const QRect band =
        QRect(QPoint(first.left(), first.center().y()), QPoint(pane.cursorRect(cursor).left(), first.bottom() + 3))
            .translated(-origin)
            .intersected(image.rect());
    int red = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 100 && c.blue() < 100;
        }
    return red;
}

// The band a word's wave is drawn in, in viewport coordinates.
QRect waveBand(const TRichEdit &pane, int start, int end)
{
    QTextCursor cursor(pane.document());
    cursor.setPosition(start);
    const QRect first = pane.cursorRect(cursor);
    cursor.setPosition(end);
    return QRect(QPoint(first.left(), first.center().y()), QPoint(pane.cursorRect(cursor).left(), first.bottom() + 3));
}

// What a widget was asked to paint.
struct PaintedRegion : QObject {
    QRegion region;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

QStringList captions(const QMenu &menu)
{
    QStringList found;
    for (const QAction *action : menu.actions())
        found.append(action->isSeparator() ? QStringLiteral("-") : action->text().remove(QLatin1Char('&')));
    return found;
}

} // namespace

class SpellingTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void marksWhatIsWorthChecking_data();
    void marksWhatIsWorthChecking();
    void wordBeingTypedIsMarkedOnceLeft();
    void marksNeverReachTheNote();
    void linesAreDrawnUnderMarkedWords();
    void checkPaintsWhereMarksChanged();
    void linesFollowTheirWords();
    void dictionaryForLanguage_data();
    void dictionaryForLanguage();
    void menuOrderAndReplacement();
    void menuLeavesCorrectWordsAlone();
    void personalDictionaryIsKept();
    void unwritablePersonalDictionaryKeepsTheWordForThisRun();
    void withoutDictionaryTheSubmenuSaysSo();

private:
    // A shown pane with its marks, checking in the English dictionary.
    void makePane(const QString &text);
    QTemporaryDir *m_folder = nullptr;
    SpellChecker *m_checker = nullptr;
    TRichEdit *m_pane = nullptr;
    SpellMarks *m_marks = nullptr;
};

void SpellingTest::init()
{
    if (!haveEnglish())
        QSKIP("no English Hunspell dictionary on this machine (hunspell-en-us)");
    m_folder = new QTemporaryDir;
    m_checker = new SpellChecker({systemFolder}, m_folder->filePath(QStringLiteral("words.txt")));
    m_checker->setLanguage(QStringLiteral("en_US"));
    m_checker->waitUntilLoaded();
    QVERIFY(m_checker->isReady());
}

void SpellingTest::cleanup()
{
    delete m_pane;
    m_pane = nullptr;
    delete m_checker;
    m_checker = nullptr;
    delete m_folder;
    m_folder = nullptr;
}

void SpellingTest::makePane(const QString &text)
{
    m_pane = new TRichEdit;
    m_pane->resize(500, 300);
    m_marks = new SpellMarks(*m_pane, *m_checker);
    m_pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pane));
    m_pane->setPlainText(text);
    m_pane->setSelStart(0);            // the caret is not in a word being typed
    QCoreApplication::processEvents(); // the pane lays out and shows the text
    m_marks->checkShown();
}

void SpellingTest::marksWhatIsWorthChecking_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("misspelled") << "teh quick brown fox" << QStringList{"teh"};
    QTest::newRow("capitalised") << "Teh end" << QStringList{"Teh"};
    QTest::newRow("capitals only") << "NASA XYZZY QWRTZ fine" << QStringList{};
    QTest::newRow("digits") << "abc123 teh2 4thh x1y" << QStringList{};
    QTest::newRow("underscore") << "snake_caes" << QStringList{};
    QTest::newRow("web address") << "see https://exampel.com/teh/qwrtz?a=zzz now" << QStringList{};
    QTest::newRow("www address") << "www.exampel.org/teh" << QStringList{};
    QTest::newRow("bare domain") << "at exampel.org/teh, teh" << QStringList{"teh"};
    QTest::newRow("e-mail address") << "mail jonn.doee@exampel.com or teh" << QStringList{"teh"};
    QTest::newRow("apostrophes") << QString::fromUtf8("don’t can't won'tt") << QStringList{"won'tt"};
    QTest::newRow("punctuation") << "(teh), \"qwrtz\"." << QStringList{"teh", "qwrtz"};
    QTest::newRow("second paragraph") << "right\nwrnog" << QStringList{"wrnog"};
}

void SpellingTest::marksWhatIsWorthChecking()
{
    QFETCH(QString, text);
    QFETCH(QStringList, marked);
    makePane(text);
    QCOMPARE(words(m_marks->shownMarks()), marked);
}

void SpellingTest::wordBeingTypedIsMarkedOnceLeft()
{
    makePane(QString());
    m_pane->setFocus();
    QTest::keyClicks(m_pane, QStringLiteral("teh"));
    m_marks->checkShown();
    QCOMPARE(words(m_marks->shownMarks()), QStringList{}); // the caret is still in it
    QTest::keyClicks(m_pane, QStringLiteral(" quick teh"));
    m_marks->checkShown();
    QCOMPARE(words(m_marks->shownMarks()), QStringList{"teh"}); // the first; the caret is in the second
    // Typing between them: until the next check, the lines move with their words.
    m_pane->setSelStart(4);
    QTest::keyClicks(m_pane, QStringLiteral("so "));
    QCOMPARE(m_pane->Text(), QStringLiteral("teh so quick teh"));
    const QList<Misspelling> moved = m_marks->shownMarks();
    QCOMPARE(words(moved), (QStringList{"teh", "teh"}));
    QCOMPARE(moved.at(0).start, 0);
    QCOMPARE(moved.at(1).start, 13);
    // The idle time after a key checks, without being asked.
    m_pane->setSelStart(m_pane->Text().size());
    QTest::keyClicks(m_pane, QStringLiteral(" wrnog "));
    QTRY_COMPARE(words(m_marks->shownMarks()), (QStringList{"teh", "teh", "wrnog"}));
}

void SpellingTest::marksNeverReachTheNote()
{
    makePane(QStringLiteral("teh quick"));
    const QByteArray before = m_pane->toRtf();
    m_pane->setModified(false);
    m_pane->document()->clearUndoRedoStacks();
    m_checker->setLanguage(QStringLiteral("en_US"));
    m_marks->checkShown();
    QCOMPARE(words(m_marks->shownMarks()), QStringList{"teh"});
    // Painting with the marks (the end-to-end test looks at the red line itself).
    m_pane->viewport()->repaint();
    QCOMPARE(m_pane->toRtf(), before);
    QVERIFY(!m_pane->Modified());
    QVERIFY(!m_pane->CanUndo());
}

void SpellingTest::linesAreDrawnUnderMarkedWords()
{
    makePane(QStringLiteral("teh quick\nfine wrnog"));
    QCOMPARE(words(m_marks->shownMarks()), (QStringList{"teh", "wrnog"}));
    const QImage whole = m_pane->viewport()->grab().toImage();
    QVERIFY(redUnder(*m_pane, whole, 0, 3) > 0);   // teh
    QCOMPARE(redUnder(*m_pane, whole, 4, 9), 0);   // quick
    QCOMPARE(redUnder(*m_pane, whole, 10, 14), 0); // fine
    QVERIFY(redUnder(*m_pane, whole, 15, 20) > 0); // wrnog

    // A key repaints only a strip of the pane: the lines in it are drawn all the same.
    QTextCursor second(m_pane->document());
    second.setPosition(15);
    const QRect line = m_pane->cursorRect(second);
    const QRect strip(0, line.top(), m_pane->viewport()->width(), line.height() + 6);
    const QImage part = m_pane->viewport()->grab(strip).toImage();
    QVERIFY(redUnder(*m_pane, part, 15, 20, strip.topLeft()) > 0);
    QCOMPARE(redUnder(*m_pane, part, 10, 14, strip.topLeft()), 0);

    // The word at the caret, being typed, gets none until the caret leaves it.
    m_pane->setSelStart(m_pane->Text().size());
    m_pane->setFocus();
    QTest::keyClicks(m_pane, QStringLiteral(" qwrtz"));
    m_marks->checkShown();
    QCOMPARE(redUnder(*m_pane, m_pane->viewport()->grab().toImage(), 21, 26), 0);
    QTest::keyClicks(m_pane, QStringLiteral(" "));
    m_marks->checkShown();
    QVERIFY(redUnder(*m_pane, m_pane->viewport()->grab().toImage(), 21, 26) > 0);
}

void SpellingTest::checkPaintsWhereMarksChanged()
{
    makePane(QStringLiteral("one\ntwo teh\nthree"));
    PaintedRegion painted;
    m_pane->viewport()->installEventFilter(&painted);
    // A word found misspelled by a check, away from the caret and the top of the pane.
    QTextCursor cursor(m_pane->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral(" wrnog"));
    QCoreApplication::processEvents();
    painted.region = QRegion();
    m_marks->checkShown();
    QCoreApplication::processEvents();
    QVERIFY(painted.region.contains(waveBand(*m_pane, 18, 23)));

    // A word added to the dictionary: the pane is painted without marks until checked again;
    // then the marks left are painted again.
    QString error;
    QVERIFY2(m_checker->addWord(QStringLiteral("wrnog"), &error), qPrintable(error));
    QCoreApplication::processEvents();
    painted.region = QRegion();
    m_marks->checkShown();
    QCOMPARE(words(m_marks->shownMarks()), QStringList{"teh"});
    QCoreApplication::processEvents();
    QVERIFY(painted.region.contains(waveBand(*m_pane, 8, 11)));
}

void SpellingTest::linesFollowTheirWords()
{
    makePane(QStringLiteral("teh quick\nfine wrnog"));
    const auto redUnderNow = [this](int start, int end) {
        return redUnder(*m_pane, m_pane->viewport()->grab().toImage(), start, end);
    };
    QVERIFY(redUnderNow(15, 20) > 0); // the lines are placed

    // Text put before a word on its line moves its line along.
    QTextCursor cursor(m_pane->document());
    cursor.setPosition(10);
    cursor.insertText(QStringLiteral("so very "));
    m_marks->checkShown();
    QCOMPARE(words(m_marks->shownMarks()), (QStringList{"teh", "wrnog"}));
    QCOMPARE(redUnderNow(10, 22), 0); // "so very fine"
    QVERIFY(redUnderNow(23, 28) > 0);

    // Centred lines move with the pane's width, with no edit.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
    m_marks->checkShown();
    QVERIFY(redUnderNow(0, 3) > 0);
    m_pane->resize(m_pane->width() - 120, m_pane->height());
    QCoreApplication::processEvents();
    QVERIFY(redUnderNow(0, 3) > 0);
    QCOMPARE(redUnderNow(4, 9), 0);
    QCOMPARE(redUnderNow(10, 22), 0);
    QVERIFY(redUnderNow(23, 28) > 0);
}

void SpellingTest::dictionaryForLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("chosen");
    const QStringList both{"de_DE", "en_GB", "en_US"};
    QTest::newRow("exact") << "de_DE" << both << "de_DE";
    QTest::newRow("same language") << "de_AT" << both << "de_DE";
    QTest::newRow("language only") << "de" << both << "de_DE";
    QTest::newRow("other language: English") << "fr_FR" << both << "en_US";
    QTest::newRow("none set: English") << "" << both << "en_US";
    QTest::newRow("any English") << "fr_FR" << QStringList{"de_DE", "en_GB"} << "en_GB";
    QTest::newRow("no English: the first") << "fr_FR" << QStringList{"de_DE", "nl_NL"} << "de_DE";
    QTest::newRow("none installed") << "en_US" << QStringList{} << "";
}

void SpellingTest::dictionaryForLanguage()
{
    QFETCH(QString, language);
    QFETCH(QStringList, installed);
    QFETCH(QString, chosen);
    QCOMPARE(SpellChecker::dictionaryFor(language, installed), chosen);
}

void SpellingTest::menuOrderAndReplacement()
{
    makePane(QStringLiteral("teh quick"));
    QMenu menu;
    menu.addAction(QStringLiteral("Undo"));
    menu.addSeparator();
    QAction *settings = menu.addAction(QStringLiteral("Settings"));
    SpellingMenu spelling(menu, settings, {}, nullptr, m_checker);
    m_pane->setSelStart(2); // the keyboard's menu: the word at the caret
    spelling.prepare(*m_pane);
    const QStringList items = captions(menu);
    QCOMPARE(items.indexOf("Add to dictionary"), items.indexOf("Ignore") - 1);
    const int suggestions = items.indexOf("Add to dictionary");
    QVERIFY(suggestions >= 1 && suggestions <= SpellingMenu::mostSuggestions);
    QCOMPARE(items.first(), QStringLiteral("the"));
    QCOMPARE(items.mid(suggestions),
             (QStringList{"Add to dictionary", "Ignore", "-", "Undo", "-", "Spelling", "Settings"}));

    // Opened again, the word items are not doubled.
    spelling.prepare(*m_pane);
    QCOMPARE(captions(menu), items);

    // Choosing "the" replaces the word, as one undo step.
    menu.actions().first()->trigger();
    QCOMPARE(m_pane->Text(), QStringLiteral("the quick"));
    m_pane->Undo();
    QCOMPARE(m_pane->Text(), QStringLiteral("teh quick"));
}

void SpellingTest::menuLeavesCorrectWordsAlone()
{
    makePane(QStringLiteral("teh quick"));
    QMenu menu;
    QAction *undo = menu.addAction(QStringLiteral("Undo"));
    SpellingMenu spelling(menu, nullptr, {}, nullptr, m_checker);
    m_pane->setSelStart(2);
    spelling.prepare(*m_pane);
    QVERIFY(menu.actions().first() != undo);
    m_pane->setSelStart(6); // in "quick"
    spelling.prepare(*m_pane);
    QCOMPARE(captions(menu), (QStringList{"Undo", "Spelling"}));
    // "Ignore" unmarks the word for this run.
    m_pane->setSelStart(1);
    spelling.prepare(*m_pane);
    menu.findChild<QAction *>(QStringLiteral("spellIgnore"))->trigger();
    m_marks->checkShown();
    QCOMPARE(words(m_marks->shownMarks()), QStringList{});
    QVERIFY(!QFile::exists(m_checker->personalPath()));
}

void SpellingTest::personalDictionaryIsKept()
{
    makePane(QStringLiteral("my quillorry note"));
    QCOMPARE(words(m_marks->shownMarks()), QStringList{"quillorry"});
    QString error;
    QVERIFY2(m_checker->addWord(QStringLiteral("quillorry"), &error), qPrintable(error));
    m_marks->checkShown();
    QCOMPARE(words(m_marks->shownMarks()), QStringList{});
    QVERIFY(m_checker->addWord(QStringLiteral("zorbl"), &error));
    QFile file(m_checker->personalPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("quillorry\nzorbl\n"));

    // A later run reads it back, whatever the dictionary.
    SpellChecker later({systemFolder}, m_checker->personalPath());
    later.setLanguage(QStringLiteral("en_US"));
    later.waitUntilLoaded();
    QVERIFY(later.isCorrect(QStringLiteral("quillorry")));
    QVERIFY(!later.isCorrect(QStringLiteral("quillorryy")));
}

void SpellingTest::unwritablePersonalDictionaryKeepsTheWordForThisRun()
{
    // The folder it would go in is a file: no write can succeed.
    QFile blocker(m_folder->filePath(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SpellChecker checker({systemFolder}, blocker.fileName() + QStringLiteral("/words.txt"));
    checker.setLanguage(QStringLiteral("en_US"));
    checker.waitUntilLoaded();
    QString error;
    QVERIFY(!checker.addWord(QStringLiteral("zorbl"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(checker.isCorrect(QStringLiteral("zorbl")));
}

void SpellingTest::withoutDictionaryTheSubmenuSaysSo()
{
    SpellChecker none({m_folder->path()}, m_folder->filePath(QStringLiteral("words.txt")));
    QCOMPARE(none.dictionaries(), QStringList{});
    QMenu menu;
    SpellingMenu spelling(menu, nullptr, {}, nullptr, &none);
    QMenu *submenu = menu.findChild<QMenu *>(QStringLiteral("spellingMenu"));
    QVERIFY(submenu);
    emit submenu->aboutToShow();
    QCOMPARE(captions(*submenu), QStringList{"No dictionary is installed"});
    QVERIFY(!submenu->actions().first()->isEnabled());
    QVERIFY(none.isCorrect(QStringLiteral("teh")));

    // With dictionaries: "Check spelling" and each of them, the one in use ticked.
    SpellingMenu english(menu, nullptr, {}, nullptr, m_checker);
    english.apply(true, QStringLiteral("en_US"));
    QMenu *second = menu.findChildren<QMenu *>(QStringLiteral("spellingMenu")).last();
    emit second->aboutToShow();
    const QStringList items = captions(*second);
    QCOMPARE(items.mid(0, 2), (QStringList{"Check spelling", "-"}));
    QVERIFY(items.contains(QStringLiteral("English (United States)")));
    QVERIFY(second->actions().first()->isChecked());
}

QTEST_MAIN(SpellingTest)
#include "tst_spelling.moc"
