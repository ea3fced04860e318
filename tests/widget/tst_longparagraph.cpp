// A note of one long paragraph (a file without line breaks): laid out in pieces, it must still
// show, type, select, move the caret and hit test like any other note, at its end too.
#include "richtext/lazytextlayout.h"
#include "richtext/longparagraph.h"
#include "richtext/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// One paragraph of words, numbered so that any place in it can be recognised.
QString longLine(int words)
{
    QString text;
    for (int i = 0; i < words; ++i)
        text += QStringLiteral("w%1 ").arg(i);
    return text;
}

struct Pane {
    TRichEdit edit;
    QString original;
    explicit Pane(int words = 30000)
        : Pane(longLine(words))
    {
    }
    explicit Pane(const QString &text)
        : original(text)
    {
        edit.PlainText = true;
        edit.loadBytes(original.toUtf8());
        edit.resize(420, 300);
        edit.show();
        edit.setFocus();
    }
    LazyTextLayout *layout() const { return edit.lazyLayout(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&edit, Qt::Key(key), modifiers);
    }
    void type(const QString &text) { QTest::keyClicks(&edit, text); }
    int caret() const { return edit.caret().position(); }
    // The caret as the layout places it, in viewport coordinates.
    QRectF caretInView() const
    {
        return layout()->caretRect(caret()).translated(-edit.horizontalScrollBar()->value(),
                                                       -edit.verticalScrollBar()->value());
    }
    bool caretShown() const { return QRectF(edit.viewport()->rect()).contains(caretInView().center()); }
    QString text() const { return edit.document()->toPlainText(); }
};

// Where a caret is, in document coordinates: as the layout places it in a long paragraph, as Qt
// does elsewhere.
QRectF caretInDocument(const Pane &pane)
{
    const QPoint scrolled(pane.edit.horizontalScrollBar()->value(), pane.edit.verticalScrollBar()->value());
    if (pane.layout()->isInPieces(pane.caret()))
        return pane.layout()->caretRect(pane.caret());
    return QRectF(pane.edit.cursorRect().translated(scrolled));
}

// Whether the caret is drawn at a place of the viewport: ink in the top rows of its line at its
// x, above where the text's glyphs reach.
bool caretDrawnAt(const QImage &shot, const QRectF &caret)
{
    const int x = int(std::lround(caret.left()));
    for (int y = int(caret.top()); y <= int(caret.top()) + 1; ++y)
        for (int dx = -1; dx <= 1; ++dx)
            if (shot.rect().contains(x + dx, y) && qGray(shot.pixel(x + dx, y)) < 128)
                return true;
    return false;
}

} // namespace

class LongParagraphTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(TRichEdit::lazyLayoutEnabled(), "these tests are about the panes' own layout"); }

    // Ctrl+End goes to the end of the paragraph and shows it; typing there keeps every character
    // and the caret in view; what was typed in a row is one step to undo.
    void typingAtTheEnd()
    {
        Pane pane;
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        QVERIFY(pane.layout()->isInPieces(0));
        const int end = pane.edit.document()->characterCount() - 1;
        pane.key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(pane.caret(), end);
        QVERIFY(pane.caretShown());
        QVERIFY(pane.edit.verticalScrollBar()->value() > 10000);
        pane.type(QStringLiteral("xyz"));
        QCOMPARE(pane.text(), pane.original + QStringLiteral("xyz"));
        QCOMPARE(pane.caret(), end + 3);
        QVERIFY(pane.caretShown());
        // Painted: the last line shows text where the caret is.
        const QImage shot = pane.edit.viewport()->grab().toImage();
        const QRect line = pane.caretInView().toAlignedRect().adjusted(-60, 0, -2, 0) & shot.rect();
        bool ink = false;
        for (int y = line.top(); y <= line.bottom() && !ink; ++y)
            for (int x = line.left(); x <= line.right() && !ink; ++x)
                ink = qGray(shot.pixel(x, y)) < 128;
        QVERIFY2(ink, "the text before the caret is drawn");
        pane.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(pane.text(), pane.original);
    }

    // Left, Right, Home, End, Up and Down move within the paragraph's lines as laid out.
    void caretMovement()
    {
        Pane pane;
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        pane.key(Qt::Key_End, Qt::ControlModifier);
        const int end = pane.caret();
        pane.key(Qt::Key_Left);
        QCOMPARE(pane.caret(), end - 1);
        pane.key(Qt::Key_Right);
        QCOMPARE(pane.caret(), end);
        pane.key(Qt::Key_Left, Qt::ControlModifier); // a word back: before "w29999 "
        QCOMPARE(pane.text().mid(pane.caret(), 6), QStringLiteral("w29999"));
        // Up keeps the caret's x and goes a line up; Down comes back.
        const QRectF before = pane.layout()->caretRect(pane.caret());
        const int position = pane.caret();
        pane.key(Qt::Key_Up);
        const QRectF above = pane.layout()->caretRect(pane.caret());
        QVERIFY(pane.caret() < position - 10);
        QVERIFY(std::abs(above.bottom() - before.top()) < 1);
        QVERIFY(std::abs(above.left() - before.left()) < 12);
        pane.key(Qt::Key_Down);
        QCOMPARE(pane.caret(), position);
        // Home and End: the line's ends, on the caret's line.
        pane.key(Qt::Key_Home);
        const QRectF home = pane.layout()->caretRect(pane.caret());
        QCOMPARE(home.top(), before.top());
        QVERIFY(home.left() < 10);
        QCOMPARE(pane.text().at(pane.caret() - 1), QLatin1Char(' ')); // lines wrap after a space
        pane.key(Qt::Key_End);
        QCOMPARE(pane.layout()->caretRect(pane.caret()).top(), before.top());
        QVERIFY(pane.caretShown());
    }

    // With more than single line spacing (Windows notes often have 1.15) there is a gap between
    // one line's text and the next line: Up still goes a line up, and Down comes back.
    void upAndDownWithLineSpacing()
    {
        Pane pane;
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        QTextBlockFormat spaced;
        spaced.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        QTextCursor(pane.edit.document()).mergeBlockFormat(spaced);
        pane.key(Qt::Key_End, Qt::ControlModifier);
        pane.key(Qt::Key_Left, Qt::ControlModifier);
        const int start = pane.caret();
        std::vector<double> tops{pane.layout()->caretRect(start).top()};
        for (int i = 0; i < 5; ++i) {
            pane.key(Qt::Key_Up);
            tops.push_back(pane.layout()->caretRect(pane.caret()).top());
            QVERIFY2(tops.back() < tops[tops.size() - 2],
                     qPrintable(QStringLiteral("Up %1 stayed on its line").arg(i + 1)));
        }
        QVERIFY(tops.front() - tops.back() > 5 * QFontMetricsF(pane.edit.font()).height());
        for (int i = 0; i < 5; ++i)
            pane.key(Qt::Key_Down);
        QCOMPARE(pane.caret(), start);
    }

    // A selection made with the keys is deleted as one; Backspace and Delete take one character.
    void selectingAndDeleting()
    {
        Pane pane;
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        const int middle = pane.original.indexOf(QStringLiteral("w15000 "));
        pane.edit.setSelStart(middle);
        QVERIFY(pane.caretShown());
        for (int i = 0; i < 7; ++i)
            pane.key(Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(pane.edit.SelText(), QStringLiteral("w15000 "));
        pane.key(Qt::Key_Delete);
        QString expected = pane.original;
        expected.remove(middle, 7);
        QCOMPARE(pane.text(), expected);
        pane.key(Qt::Key_Delete);
        pane.key(Qt::Key_Backspace);
        expected.remove(middle - 1, 2);
        QCOMPARE(pane.text(), expected);
        QVERIFY(pane.caretShown());
    }

    // A click at the end places the caret where it was clicked, without the view moving; hit
    // testing agrees with the caret's rectangle everywhere in the paragraph.
    void hitTestingAtTheEnd()
    {
        Pane pane;
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        pane.key(Qt::Key_End, Qt::ControlModifier);
        const int target = pane.original.indexOf(QStringLiteral("w29990 ")) + 2;
        const QRectF r = pane.layout()->caretRect(target);
        QCOMPARE(pane.layout()->hitTest(r.center(), Qt::FuzzyHit), target);
        const int scrolled = pane.edit.verticalScrollBar()->value();
        QTest::mouseClick(pane.edit.viewport(), Qt::LeftButton, {}, (r.center() - QPointF(0, scrolled)).toPoint());
        QCOMPARE(pane.caret(), target);
        QCOMPARE(pane.edit.verticalScrollBar()->value(), scrolled);
    }

    // Page Down and Page Up move the caret by a screen and scroll the view by one, as they do in
    // the same text cut into short paragraphs where the pieces are cut (the same lines), within a
    // line; at the note's ends too. With Shift, the selection grows from where it started.
    void pagesAsInShortParagraphs_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::newRow("wrapped") << true;
        QTest::newRow("not wrapped") << false;
    }
    void pagesAsInShortParagraphs()
    {
        QFETCH(bool, wrap);
        Pane pane;
        const LongParagraph pieces(pane.edit.document()->begin(), [](int) { return 16.0; });
        QVERIFY(pieces.count() > 20);
        QString cut = pane.original;
        for (int i = pieces.count() - 1; i > 0; --i)
            cut.insert(pieces.piece(i).start, QLatin1Char('\n'));
        Pane copy(cut);
        // A position in the long paragraph, in the copy.
        const auto inCopy = [&](int position) {
            int breaks = 0;
            while (breaks + 1 < pieces.count() && pieces.piece(breaks + 1).start <= position)
                ++breaks;
            return position + breaks;
        };
        for (Pane *p : {&pane, &copy}) {
            if (!wrap)
                p->edit.setLineWrapMode(QTextEdit::NoWrap);
            QVERIFY(QTest::qWaitForWindowExposed(&p->edit));
            QTRY_VERIFY_WITH_TIMEOUT(!p->layout()->hasPendingWork(), 60000);
            QApplication::processEvents();
        }
        QVERIFY(pane.layout()->isInPieces(0));
        QVERIFY(!copy.layout()->isInPieces(0));
        const double line = pane.layout()->caretRect(0).height();
        const double character = QFontMetricsF(pane.edit.document()->defaultFont()).averageCharWidth();

        const struct {
            const char *from; // the caret starts before this word
            int key;
            Qt::KeyboardModifiers modifiers;
            int times;
        } cases[] = {
            {"w3000 ", Qt::Key_PageDown, Qt::NoModifier, 2},     {"w3000 ", Qt::Key_PageUp, Qt::NoModifier, 2},
            {"w3000 ", Qt::Key_PageDown, Qt::ShiftModifier, 2},  {"w3000 ", Qt::Key_PageUp, Qt::ShiftModifier, 1},
            {"w29950 ", Qt::Key_PageDown, Qt::NoModifier, 3},    {"w40 ", Qt::Key_PageUp, Qt::NoModifier, 2},
            {"w29950 ", Qt::Key_PageDown, Qt::ShiftModifier, 3},
        };
        for (const auto &c : cases) {
            const int from = int(pane.original.indexOf(QLatin1String(c.from))) + 1;
            pane.edit.setSelStart(from);
            copy.edit.setSelStart(inCopy(from));
            for (Pane *p : {&pane, &copy}) // the caret's line at the top of the view
                p->edit.verticalScrollBar()->setValue(int(caretInDocument(*p).top()));
            for (int time = 1; time <= c.times; ++time) {
                pane.key(c.key, c.modifiers);
                copy.key(c.key, c.modifiers);
                const QString where = QStringLiteral("%1 from %2, %3 times: ").arg(c.key).arg(c.from).arg(time);
                const QRectF ours = caretInDocument(pane);
                const QRectF qts = caretInDocument(copy);
                QVERIFY2(
                    std::abs(ours.top() - qts.top()) <= line + 0.5,
                    qPrintable(where + QStringLiteral("caret at y %1, Qt's at %2").arg(ours.top()).arg(qts.top())));
                QVERIFY2(
                    std::abs(ours.left() - qts.left()) <= 2 * character,
                    qPrintable(where + QStringLiteral("caret at x %1, Qt's at %2").arg(ours.left()).arg(qts.left())));
                const int view = pane.edit.verticalScrollBar()->value();
                const int qtView = copy.edit.verticalScrollBar()->value();
                QVERIFY2(std::abs(view - qtView) <= line + 0.5,
                         qPrintable(where + QStringLiteral("view at %1, Qt's at %2").arg(view).arg(qtView)));
                QVERIFY2(pane.caretShown(), qPrintable(where));
                QCOMPARE(inCopy(pane.edit.caret().anchor()),
                         c.modifiers & Qt::ShiftModifier ? inCopy(from) : inCopy(pane.caret()));
                QCOMPARE(copy.edit.textCursor().anchor(),
                         c.modifiers & Qt::ShiftModifier ? inCopy(from) : copy.caret());
            }
        }
    }

    // Page Down right after typing: the caret is drawn at its new place at once, while Qt's
    // cursor (which would have Qt read the whole paragraph again after the edit) waits until the
    // keys rest, then follows. Keys meanwhile act at the caret: typing, selecting with Shift, a
    // shortcut's copy, the undo steps; the input method is told the caret's place.
    void caretAheadOfQtsCursor()
    {
        QGuiApplication::styleHints()->setCursorFlashTime(0); // a caret that does not blink
        Pane pane;
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        pane.type(QStringLiteral("ab"));
        QCOMPARE(pane.edit.textCursor().position(), 2);
        const QRectF before = pane.layout()->caretRect(2);
        pane.key(Qt::Key_PageDown);
        const int paged = pane.caret();
        const QRectF after = pane.layout()->caretRect(paged);
        // A page down, at the same x.
        const double page = pane.edit.viewport()->height();
        QVERIFY2(
            after.top() >= before.top() + page - 0.5 && after.top() <= before.top() + page + after.height(),
            qPrintable(QStringLiteral("from y %1 to %2, a page is %3").arg(before.top()).arg(after.top()).arg(page)));
        QVERIFY(std::abs(after.left() - before.left()) < 12);
        QVERIFY(pane.caretShown());
        QCOMPARE(pane.edit.textCursor().position(), 2); // Qt's cursor was not set
        QCOMPARE(pane.edit.inputMethodQuery(Qt::ImCursorRectangle).toRectF(), pane.caretInView());
        QCOMPARE(pane.edit.inputMethodQuery(Qt::ImCursorPosition).toInt(), paged);

        // Drawn where it is, ahead of Qt's cursor and once Qt's cursor followed; not in a word.
        const QRectF inView = pane.caretInView();
        const QRectF inWord = inView.translated(inView.height(), 0);
        QImage shot = pane.edit.viewport()->grab().toImage();
        QVERIFY(caretDrawnAt(shot, inView));
        QVERIFY(!caretDrawnAt(shot, inWord));
        QTRY_COMPARE(pane.edit.textCursor().position(), paged);
        shot = pane.edit.viewport()->grab().toImage();
        QVERIFY(caretDrawnAt(shot, inView));
        QVERIFY(!caretDrawnAt(shot, inWord));

        // Typing and selecting at the caret ahead; a copy takes the selection made.
        pane.type(QStringLiteral("cd"));
        pane.key(Qt::Key_Right, Qt::ShiftModifier);
        pane.key(Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(pane.edit.textCursor().position(), paged + 2);
        QCOMPARE(pane.edit.caret().anchor(), paged + 2);
        QCOMPARE(pane.caret(), paged + 4);
        QString expected = pane.original;
        expected.insert(0, QStringLiteral("ab")).insert(paged, QStringLiteral("cd"));
        QCOMPARE(pane.text(), expected);
        QApplication::clipboard()->clear();
        pane.key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), expected.mid(paged + 2, 2));
        QCOMPARE(pane.edit.textCursor().anchor(), paged + 2); // followed first
        QCOMPARE(pane.edit.textCursor().position(), paged + 4);
        // Each run of typing is one step to undo.
        pane.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(pane.text(), QStringLiteral("ab") + pane.original);
        pane.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(pane.text(), pane.original);
    }

    // The whole text replaced at once (a screen reader's "set text" does it with setPlainText),
    // the block count unchanged: a long paragraph is laid out in pieces of the new text.
    void wholeTextReplaced()
    {
        Pane pane(QStringLiteral("short"));
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        QVERIFY(!pane.layout()->isInPieces(0));
        pane.edit.setPlainText(longLine(30000));
        QVERIFY(pane.layout()->isInPieces(0));
        QCOMPARE(pane.layout()->nextCursorPosition(0, QTextLayout::SkipWords), 3); // "w0 "
        const QString other = QStringLiteral("abcdefgh ").repeated(pane.text().size() / 9);
        pane.edit.setPlainText(other);
        QVERIFY(pane.layout()->isInPieces(0));
        QCOMPARE(pane.layout()->nextCursorPosition(0, QTextLayout::SkipWords), 9);
        pane.key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(pane.caret(), other.size());
        QVERIFY(pane.caretShown());
    }

    // Once laid out, the scroll range is the paragraph's height: as many lines as Qt's own layout
    // breaks it into, plus at most one per piece (a line also ends where a piece ends).
    void scrollRange()
    {
        Pane pane;
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        QTRY_VERIFY_WITH_TIMEOUT(!pane.layout()->hasPendingWork(), 60000);
        QApplication::processEvents();
        const QTextBlock block = pane.edit.document()->begin();
        const double lineHeight = pane.layout()->caretRect(0).height();
        const double height = pane.layout()->documentSize().height();
        QCOMPARE(pane.edit.verticalScrollBar()->maximum(), int(std::lround(height)) - pane.edit.viewport()->height());
        // Qt's own lines for the same text at the same width.
        QTextLayout whole(pane.original, pane.edit.document()->defaultFont());
        QTextOption option = pane.edit.document()->defaultTextOption();
        whole.setTextOption(option);
        const double room = pane.edit.document()->pageSize().width() - 2 * pane.edit.document()->documentMargin();
        whole.beginLayout();
        int lines = 0;
        while (whole.createLine().isValid()) {
            whole.lineAt(lines).setLineWidth(room);
            ++lines;
        }
        whole.endLayout();
        const int pieces = block.length() / LongParagraph::pieceChars + 1;
        const double ours = std::round((height - 2 * pane.edit.document()->documentMargin()) / lineHeight);
        QVERIFY2(ours >= lines && ours <= lines + pieces,
                 qPrintable(QStringLiteral("%1 lines against Qt's %2 and %3 pieces").arg(ours).arg(lines).arg(pieces)));
    }
};

QTEST_MAIN(LongParagraphTest)
#include "tst_longparagraph.moc"
