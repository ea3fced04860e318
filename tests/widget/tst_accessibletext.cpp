// What assistive technology reads of a note pane: characters where they are drawn (screen
// readers and magnifiers follow the caret by them), with the panes' own layout and with Qt's,
// and a footnote's or comment's text at its mark.
#include "richtext/lazytextlayout.h"
#include "richtext/richedit.h"
#include "support/testnotes.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// One paragraph long enough to be laid out in pieces, after a short one.
QByteArray oneLongParagraph()
{
    QByteArray text = "A first line\n";
    for (int w = 0; text.size() < 60000; ++w)
        text += "word" + QByteArray::number(w) + ' ';
    return text;
}

struct Pane {
    TRichEdit edit;
    explicit Pane(const QByteArray &bytes, bool plainText, bool qtLayout)
    {
        if (qtLayout)
            qputenv("QUILLORY_TEXT_LAYOUT", "qt");
        else
            qputenv("QUILLORY_TEXT_LAYOUT", "lazy");
        edit.setTextMargins(8, 2);
        edit.PlainText = plainText;
        edit.loadBytes(bytes);
        qunsetenv("QUILLORY_TEXT_LAYOUT");
        edit.resize(420, 300);
        edit.show();
        if (!QTest::qWaitForWindowExposed(&edit))
            qFatal("the pane was not shown");
    }
    QAccessibleTextInterface *text() const
    {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(const_cast<TRichEdit *>(&edit));
        return face ? face->textInterface() : nullptr;
    }
    // Where the pane draws its caret at a position, in global coordinates.
    QRect caretAt(int position) const
    {
        QTextCursor cursor(edit.document());
        cursor.setPosition(position);
        const QRect rect = edit.cursorRect(cursor);
        return QRect(edit.viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
};

// The accessible character at a position stands on the line the caret is drawn on there,
// starting where the caret stands, and the point in its middle is that character.
void checkCharacterAtTheCaret(const Pane &pane, QAccessibleTextInterface *text, int position, const QRect &caret)
{
    const QRect character = text->characterRect(position);
    QVERIFY2(!character.isEmpty(), qPrintable(QStringLiteral("no rectangle at %1").arg(position)));
    QVERIFY2(qAbs(character.top() - caret.top()) <= 1 && qAbs(character.left() - caret.left()) <= 1,
             qPrintable(QStringLiteral("character %1 at %2,%3; the caret is drawn at %4,%5")
                            .arg(position)
                            .arg(character.left())
                            .arg(character.top())
                            .arg(caret.left())
                            .arg(caret.top())));
    QVERIFY(qAbs(character.height() - caret.height()) <= 1);
    QCOMPARE(text->offsetAtPoint(character.center()), position);
    Q_UNUSED(pane);
}

} // namespace

class AccessibleTextTest : public QObject {
    Q_OBJECT
private slots:
    // The character before the caret and the caret's own place, at the top, in the middle and
    // at the end of a long note, in both layouts.
    void charactersWhereTheCaretIsDrawn_data()
    {
        QTest::addColumn<bool>("qtLayout");
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<double>("where"); // fraction of the note the caret is put at
        QTest::addColumn<bool>("wrap");
        const QByteArray many = manyParagraphs(3000).chopped(1); // the note ends with its last word
        for (const bool qt : {false, true}) {
            const char *layout = qt ? "Qt's layout" : "own layout";
            QTest::addRow("%s, top", layout) << qt << many << 0.0005 << true;
            QTest::addRow("%s, middle", layout) << qt << many << 0.5 << true;
            QTest::addRow("%s, end", layout) << qt << many << 1.0 << true;
            // Lines not wrapped, the view scrolled to the right to show the caret.
            QTest::addRow("%s, not wrapped", layout) << qt << many << 0.5 << false;
        }
        QTest::addRow("own layout, in a paragraph laid out in pieces") << false << oneLongParagraph() << 0.6 << true;
    }
    void charactersWhereTheCaretIsDrawn()
    {
        QFETCH(bool, qtLayout);
        QFETCH(QByteArray, note);
        QFETCH(double, where);
        QFETCH(bool, wrap);
        Pane pane(note, true, qtLayout);
        if (!wrap)
            pane.edit.setLineWrapMode(QTextEdit::NoWrap);
        QCOMPARE(pane.edit.lazyLayout() == nullptr, qtLayout);
        QAccessibleTextInterface *text = pane.text();
        QVERIFY(text);
        const int count = text->characterCount();
        QCOMPARE(count, pane.edit.document()->characterCount() - 1);
        // On a word's second letter, so that the character before the caret is on its line.
        int position = std::clamp(int(count * where), 2, count);
        const QTextDocument *document = pane.edit.document();
        while (position < count && !(document->characterAt(position - 2).isLetterOrNumber() &&
                                     document->characterAt(position - 1).isLetterOrNumber()))
            ++position;
        if (!wrap) // at the end of a long line
            position = pane.edit.document()->findBlock(position).next().next().position() - 1;
        pane.edit.setSelStart(position);
        QCoreApplication::processEvents();
        QCOMPARE(text->cursorPosition(), position);
        QCOMPARE(pane.edit.horizontalScrollBar()->value() > 0, !wrap);

        // The caret is on screen; the character before it is on the caret's line, left of it.
        const QRect viewport(pane.edit.viewport()->mapToGlobal(QPoint(0, 0)), pane.edit.viewport()->size());
        QRect caret = pane.caretAt(position);
        LazyTextLayout *layout = pane.edit.lazyLayout();
        if (layout && layout->isInPieces(position)) {
            // Qt's cursorRect reads the paragraph's own (empty) layout there; the pane draws its
            // caret where the layout says.
            const QRectF r = layout->caretRect(position).translated(0, -pane.edit.verticalScrollBar()->value());
            caret = QRect(pane.edit.viewport()->mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
        }
        QVERIFY2(viewport.contains(caret.center()), "the caret is not shown");
        const QRect before = text->characterRect(position - 1);
        QVERIFY2(qAbs(before.top() - caret.top()) <= 1,
                 qPrintable(QStringLiteral("the character before the caret at y %1, the caret at y %2")
                                .arg(before.top())
                                .arg(caret.top())));
        QVERIFY(qAbs(before.right() + 1 - caret.left()) <= 1);
        checkCharacterAtTheCaret(pane, text, position - 1, QRect(before.topLeft(), caret.size()));
        // The caret's own place: the character after it, or the end of the note.
        const QRect at = text->characterRect(position);
        QVERIFY(qAbs(at.top() - caret.top()) <= 1 && qAbs(at.left() - caret.left()) <= 1);
    }

    // After a jump far down, a line not laid out yet (below the view) is laid out when asked
    // about, and reported where the pane draws its caret there, before and after scrolling to it.
    void lineNotYetLaidOut_data()
    {
        QTest::addColumn<bool>("qtLayout");
        QTest::newRow("own layout") << false;
        QTest::newRow("Qt's layout") << true;
    }
    void lineNotYetLaidOut()
    {
        QFETCH(bool, qtLayout);
        Pane pane(manyParagraphs(4000).chopped(1), true, qtLayout);
        QAccessibleTextInterface *text = pane.text();
        QVERIFY(text);
        QTextDocument *document = pane.edit.document();
        LazyTextLayout *layout = pane.edit.lazyLayout();
        // A jump to three quarters of the note, as dragging the scroll bar does.
        QScrollBar *bar = pane.edit.verticalScrollBar();
        bar->setValue(bar->maximum() * 3 / 4);
        int n = pane.edit.cursorForPosition(QPoint(4, 4)).blockNumber() + 1;
        if (layout) {
            while (n < document->blockCount() && layout->isLaidOut(n))
                ++n;
            QVERIFY2(n + 1 < document->blockCount(), "every block is laid out");
        }
        const int position = document->findBlockByNumber(n).position() + 4; // on its fifth letter
        const QRect reported = text->characterRect(position);
        QVERIFY(!layout || layout->isLaidOut(n));
        checkCharacterAtTheCaret(pane, text, position, pane.caretAt(position));

        QTextCursor cursor(document);
        cursor.setPosition(position);
        pane.edit.setTextCursor(cursor);
        pane.edit.ensureCursorVisible();
        QCoreApplication::processEvents();
        const QRect viewport(pane.edit.viewport()->mapToGlobal(QPoint(0, 0)), pane.edit.viewport()->size());
        QVERIFY(viewport.contains(pane.caretAt(position).center()));
        checkCharacterAtTheCaret(pane, text, position, pane.caretAt(position));
        QCOMPARE(text->characterRect(position).size(), reported.size());
    }

    // Offsets between lines and past the text name no character; a point left of the text's
    // first character is none either.
    void pointsOutsideTheText()
    {
        Pane pane("short\n\nlast line\n", true, false);
        QAccessibleTextInterface *text = pane.text();
        const QRect viewport(pane.edit.viewport()->mapToGlobal(QPoint(0, 0)), pane.edit.viewport()->size());
        QCOMPARE(text->offsetAtPoint(viewport.bottomRight() - QPoint(4, 4)), -1);
        const QRect first = text->characterRect(0);
        QCOMPARE(text->offsetAtPoint(QPoint(first.right() + 200, first.center().y())), -1);
        QCOMPARE(text->offsetAtPoint(first.center()), 0);
        QCOMPARE(text->characterRect(-1), QRect());
        QCOMPARE(text->characterRect(text->characterCount() + 1), QRect());
    }

    // A footnote's and a comment's text is the pane's description while the caret is at its mark,
    // and an attribute of its mark; the text and its offsets are
    // the document's.
    void footnoteAndCommentTextAtTheirMarks()
    {
        const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0 Sales{\\super\\chftn}"
                               "{\\*\\footnote\\pard\\plain{\\super\\chftn} Figures: as of March; unaudited.} rose"
                               "{\\*\\atnid AB}\\chatn{\\*\\annotation{\\*\\atnref 0}\\pard\\plain Check the date} "
                               "again.\\par}";
        Pane pane(rtf, false, false);
        QAccessibleTextInterface *text = pane.text();
        QVERIFY(text);
        const QString plain = pane.edit.toPlainText();
        QCOMPARE(text->text(0, text->characterCount()), plain);
        const int footnote = int(plain.indexOf(QLatin1Char('1')));
        QCOMPARE(footnote, 5);
        // The comment's mark is the last object: its id before it is kept unseen.
        const int comment = int(plain.lastIndexOf(QChar(QChar::ObjectReplacementCharacter)));
        QCOMPARE(comment, int(plain.indexOf(QStringLiteral("rose"))) + 5);

        const struct {
            int offset;
            QString wanted; // the attribute, or empty for none
        } cases[] = {
            {footnote, QStringLiteral("footnote:Figures\\: as of March\\; unaudited.;")},
            {footnote + 1, QStringLiteral("footnote:Figures\\: as of March\\; unaudited.;")}, // the kept group
            {comment, QStringLiteral("comment:Check the date;")},
            {0, QString()},
            {footnote + 3, QString()}, // "rose"
            {comment - 1, QString()},  // the comment's id
            {comment + 2, QString()},
        };
        for (const auto &c : cases) {
            int start = -1;
            int end = -1;
            const QString attributes = text->attributes(c.offset, &start, &end);
            QVERIFY2(start <= c.offset && c.offset < end, qPrintable(QString::number(c.offset)));
            QVERIFY(attributes.contains(QStringLiteral("font-family:")));
            if (c.wanted.isEmpty()) {
                QVERIFY2(!attributes.contains(QStringLiteral("footnote:")) &&
                             !attributes.contains(QStringLiteral("comment:")),
                         qPrintable(attributes));
            } else {
                QVERIFY2(attributes.contains(c.wanted), qPrintable(attributes));
            }
        }

        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&pane.edit);
        const struct {
            int caret;
            QString description;
        } carets[] = {
            {footnote, QStringLiteral("Footnote: Figures: as of March; unaudited.")},     // before the number
            {footnote + 2, QStringLiteral("Footnote: Figures: as of March; unaudited.")}, // after the kept group
            {footnote + 3, QString()},
            {footnote + 4, QString()},
            {comment + 1, QStringLiteral("Comment: Check the date")},
            {0, QString()},
        };
        // (Its change is announced over the bus: the offscreen platform has no accessibility to
        // send the event through; the end-to-end test listens for it.)
        for (const auto &c : carets) {
            pane.edit.setSelStart(c.caret);
            QCOMPARE(face->text(QAccessible::Description), c.description);
        }
    }

    // Selecting, moving the caret and editing through assistive technology act on the pane as
    // Qt's own text edits do: one selection, offsets clamped to the text, the caret moved along by
    // an edit before it and left where it was by one after it.
    void selectionsAndEditing()
    {
        Pane pane("first line\nsecond line", true, false);
        QAccessibleTextInterface *text = pane.text();
        auto *editable = QAccessible::queryAccessibleInterface(&pane.edit)->editableTextInterface();
        QVERIFY(editable);
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("first line\nsecond line"));
        QCOMPARE(text->characterCount(), 22);

        text->setSelection(0, 6, 999);
        QCOMPARE(pane.edit.SelText(), QStringLiteral("line\rsecond line"));
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(6, 22));
        QCOMPARE(text->selectionCount(), 1);
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);
        QCOMPARE(text->cursorPosition(), 22);

        text->setCursorPosition(13);
        editable->insertText(0, QStringLiteral("My "));
        QCOMPARE(text->cursorPosition(), 16); // moved along
        editable->replaceText(3, 8, QStringLiteral("1st"));
        QCOMPARE(pane.edit.toPlainText(), QStringLiteral("My 1st line\nsecond line"));
        editable->deleteText(12, 19);
        QCOMPARE(pane.edit.toPlainText(), QStringLiteral("My 1st line\nline"));
        QCOMPARE(text->cursorPosition(), 12);
        editable->insertText(999, QStringLiteral("!"));
        QCOMPARE(pane.edit.toPlainText(), QStringLiteral("My 1st line\nline!"));
        QVERIFY(pane.edit.Modified());
    }

    // Lines and words as drawn: a wrapped line ends after the space it wrapped at, a paragraph
    // laid out in pieces is read line by line.
    void linesAndWords_data()
    {
        QTest::addColumn<bool>("qtLayout");
        QTest::addColumn<QByteArray>("note");
        QByteArray wrapped = "first ";
        for (int i = 0; i < 40; ++i)
            wrapped += "word" + QByteArray::number(i) + ' ';
        wrapped += "\nsecond\n";
        QTest::newRow("own layout") << false << wrapped;
        QTest::newRow("Qt's layout") << true << wrapped;
        QTest::newRow("own layout, in pieces") << false << oneLongParagraph();
    }
    void linesAndWords()
    {
        QFETCH(bool, qtLayout);
        QFETCH(QByteArray, note);
        Pane pane(note, true, qtLayout);
        QAccessibleTextInterface *text = pane.text();
        const int offset = note.startsWith("first") ? 2 : 40000;
        int start = -1;
        int end = -1;
        const QString line = text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
        QVERIFY2(start <= offset && offset < end, qPrintable(QStringLiteral("%1..%2").arg(start).arg(end)));
        // The line's first and last characters are drawn on one line, the next one below it.
        const QRect first = text->characterRect(start);
        QCOMPARE(text->characterRect(end - 1).top(), first.top());
        QVERIFY(text->characterRect(end).top() > first.top());
        QVERIFY(line.endsWith(QLatin1Char(' ')));
        int nextStart = -1;
        int nextEnd = -1;
        text->textAfterOffset(offset, QAccessible::LineBoundary, &nextStart, &nextEnd);
        QCOMPARE(nextStart, end);
        int previousStart = -1;
        int previousEnd = -1;
        text->textBeforeOffset(nextStart, QAccessible::LineBoundary, &previousStart, &previousEnd);
        QCOMPARE(std::pair(previousStart, previousEnd), std::pair(start, end));

        const QString word = text->textAtOffset(offset + 1, QAccessible::WordBoundary, &start, &end);
        QVERIFY2(!word.isEmpty() && word.at(0).isLetter() && !word.contains(QLatin1Char(' ')), qPrintable(word));
        QVERIFY(start <= offset + 1 && offset + 1 < end);
    }
};

QTEST_MAIN(AccessibleTextTest)
#include "tst_accessibletext.moc"
