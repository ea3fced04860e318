// Where the panes' own layout puts the view and what its scroll bar says: the end of a note
// where Qt's layout puts it, a scroll range that follows the document's size on every path,
// and text that stays put on the screen while heights above it become real.
#include "richtext/lazytextlayout.h"
#include "richtext/richedit.h"
#include "richtext/rtf/rtfpicture.h"
#include "support/testimages.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

namespace {

const char *const words[] = {"note",   "meeting", "call", "shopping", "olive", "lemon",  "bread", "dentist",
                             "Friday", "project", "idea", "draft",    "plan",  "review", "garden"};

// An RTF note of numbered paragraphs of varied length; `paragraphFormat` as a note written
// elsewhere gives it (space before and after, line spacing).
QByteArray rtfNote(int count, const QByteArray &paragraphFormat = QByteArray())
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
                     "\\viewkind4\\uc1 \\pard" +
                     paragraphFormat + "\\f0\\fs20 ";
    for (int i = 0; i < count; ++i) {
        for (int w = 0; w < 4 + (i * 7) % 40; ++w)
            rtf += QByteArray(words[(i + w * 3) % 15]) + ' ';
        if (i % 7 == 3)
            rtf += "\\b bold\\b0 ";
        rtf += QByteArray::number(i) + "\\par\r\n";
    }
    return rtf + "}\r\n";
}

// A pane as the main window sets it up, with the panes' own layout or Qt's.
struct Pane {
    TRichEdit edit;
    explicit Pane(const QByteArray &rtf, bool qtLayout = false, QSize size = QSize(420, 300))
    {
        if (qtLayout)
            qputenv("QUILLORY_TEXT_LAYOUT", "qt");
        edit.setTextMargins(8, 2);
        edit.loadBytes(rtf);
        qunsetenv("QUILLORY_TEXT_LAYOUT");
        edit.resize(size);
        edit.show();
    }
    LazyTextLayout *layout() const { return edit.lazyLayout(); }
    QScrollBar *bar() const { return edit.verticalScrollBar(); }
    QTextDocument *document() const { return edit.document(); }
    // The range Qt's text edit gives the scroll bar for the document's size as it is now.
    int expectedMaximum() const
    {
        const QSize size = document()->documentLayout()->documentSize().toSize();
        return std::max(0, size.height() - edit.viewport()->height());
    }
    // The position shown at the top left of the viewport, and where its line is drawn.
    int topPosition() const { return edit.cursorForPosition(QPoint(12, 3)).position(); }
    int screenY(int position) const
    {
        QTextCursor c(document());
        c.setPosition(position);
        return edit.cursorRect(c).top();
    }
    void finishLayout() { QTRY_VERIFY_WITH_TIMEOUT(!layout()->hasPendingWork(), 60000); }
};

QString rangeReport(const Pane &pane)
{
    return QStringLiteral("scroll range %1, the document's size asks for %2")
        .arg(pane.bar()->maximum())
        .arg(pane.expectedMaximum());
}

// Screenshots with a few paragraphs between them, and a last line after the last one.
QByteArray pictureNote(int pictures)
{
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    const QSize size(1280, 800);
    for (int i = 0; i < pictures; ++i) {
        for (int p = 0; p < 4; ++p)
            rtf +=
                "Text before screenshot " + QByteArray::number(i) + ", paragraph " + QByteArray::number(p) + ".\\par ";
        rtf += rtf::pictureGroup(pngOf(size, QColor::fromHsv(i * 37 % 360, 200, 200)), false, size, QSizeF(size)) +
               "\\par ";
    }
    return rtf + "The last line.\\par}";
}

} // namespace

class LazyScrollTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(TRichEdit::lazyLayoutEnabled(), "these tests are about the panes' own layout"); }

    // Ctrl+Home and Ctrl+End show the start and the end of a note where Qt's layout shows
    // them, and the scroll bar's end is where Qt's is: the space before the first paragraph
    // and after the last one count as in Qt's layout.
    void endsOfTheNoteAsInQtLayout_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::newRow("long, plain") << rtfNote(3000);
        QTest::newRow("long, spaced paragraphs") << rtfNote(3000, "\\sb120\\sa200\\sl276\\slmult1");
        QTest::newRow("short, spaced paragraphs") << rtfNote(30, "\\sb120\\sa200\\sl276\\slmult1");
    }
    void endsOfTheNoteAsInQtLayout()
    {
        QFETCH(QByteArray, rtf);
        Pane ours(rtf), qt(rtf, true);
        QVERIFY(ours.layout());
        QVERIFY(!qt.layout());
        QVERIFY(QTest::qWaitForWindowExposed(&ours.edit));
        QVERIFY(QTest::qWaitForWindowExposed(&qt.edit));
        const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
        for (Pane *pane : {&ours, &qt}) {
            QTest::keyClick(&pane->edit, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(&pane->edit, Qt::Key_Home, Qt::ControlModifier);
        }
        QVERIFY2(ours.edit.cursorRect() == qt.edit.cursorRect(),
                 qPrintable(QStringLiteral("the start: caret at %1 here, at %2 with Qt's layout")
                                .arg(ours.edit.cursorRect().top())
                                .arg(qt.edit.cursorRect().top())));
        for (Pane *pane : {&ours, &qt})
            QTest::keyClick(&pane->edit, Qt::Key_End, Qt::ControlModifier);
        const auto caret = [](const Pane &pane) { return pane.edit.cursorRect().top(); };
        const auto below = [](const Pane &pane) { return pane.bar()->maximum() - pane.bar()->value(); };
        QVERIFY2(
            near(caret(ours), caret(qt)),
            qPrintable(
                QStringLiteral("the end: caret at %1 here, at %2 with Qt's layout").arg(caret(ours)).arg(caret(qt))));
        // Qt's layout reports its full size a moment later.
        QTRY_COMPARE(qt.bar()->maximum(), qt.expectedMaximum());
        QVERIFY2(near(caret(ours), caret(qt)) && near(below(ours), below(qt)),
                 qPrintable(QStringLiteral("the end: caret at %1 and %2 px of range below the view here, "
                                           "%3 and %4 with Qt's layout")
                                .arg(caret(ours))
                                .arg(below(ours))
                                .arg(caret(qt))
                                .arg(below(qt))));
        // The scroll bar pulled to its end shows the end of the note as Qt's layout does.
        ours.finishLayout();
        QApplication::processEvents();
        for (Pane *pane : {&ours, &qt})
            pane->bar()->setValue(pane->bar()->maximum());
        QVERIFY2(near(caret(ours), caret(qt)),
                 qPrintable(QStringLiteral("at the scroll bar's end the caret is at %1 here, at %2 with Qt's layout")
                                .arg(caret(ours))
                                .arg(caret(qt))));
    }

    // Whatever brings blocks into view or changes heights, the scroll range is the document's
    // size at once: right after the step, and after the view is painted, without waiting for
    // the event loop.
    void rangeFollowsTheDocumentSize_data()
    {
        QTest::addColumn<QString>("step");
        for (const char *step : {"scroll bar dragged", "mouse wheel", "find hit", "caret scrolled into view", "resize",
                                 "text inserted above", "text removed above", "idle layout"})
            QTest::newRow(step) << QString::fromLatin1(step);
    }
    void rangeFollowsTheDocumentSize()
    {
        QFETCH(QString, step);
        Pane pane(rtfNote(3000, "\\sa200\\sl276\\slmult1"));
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        QScrollBar *bar = pane.bar();
        // Somewhere in the middle, with the blocks above not laid out yet.
        bar->setValue(bar->maximum() / 2);
        QApplication::processEvents();
        QVERIFY(pane.layout()->hasPendingWork());
        QTextDocument *doc = pane.document();
        const int top = pane.topPosition();
        if (step == "scroll bar dragged") {
            bar->setSliderDown(true);
            for (int i = 1; i <= 5; ++i)
                bar->setSliderPosition(bar->value() + 3 * pane.edit.viewport()->height());
            bar->setSliderDown(false);
        } else if (step == "mouse wheel") {
            const QPointF at(50, 50);
            QWheelEvent wheel(at, pane.edit.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * 20), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(pane.edit.viewport(), &wheel);
        } else if (step == "find hit") {
            const QString word = QStringLiteral("garden 2900");
            const int found = pane.edit.FindText(word, 0, doc->characterCount(), false, false);
            QVERIFY(found > 0);
            pane.edit.setSelection(found, int(word.size()));
        } else if (step == "caret scrolled into view") {
            QTextCursor c(doc->findBlockByNumber(200));
            pane.edit.setTextCursor(c);
            pane.edit.ensureCursorVisible();
        } else if (step == "resize") {
            pane.edit.resize(300, 340);
        } else if (step == "text inserted above") {
            QTextCursor c(doc->findBlockByNumber(10));
            c.insertText(QString(QStringLiteral("more words ")).repeated(400));
        } else if (step == "text removed above") {
            QTextCursor c(doc->findBlockByNumber(10));
            c.setPosition(doc->findBlockByNumber(40).position(), QTextCursor::KeepAnchor);
            c.removeSelectedText();
        } else {
            QVERIFY(!pane.layout()->isLaidOut(300));
            QTRY_VERIFY(pane.layout()->isLaidOut(300)); // slices of layout above the view
        }
        QVERIFY2(bar->maximum() == pane.expectedMaximum(), qPrintable(rangeReport(pane)));
        pane.edit.viewport()->repaint();
        QVERIFY2(bar->maximum() == pane.expectedMaximum(), qPrintable(rangeReport(pane)));
        if (step == "idle layout") // heights became real above the view: the text there stayed
            QCOMPARE(pane.topPosition(), top);
    }

    // Heights that become real above the view do not move the text shown: a caret far above
    // the view asked about after a new width, and the rest laid out while idle.
    void textShownStaysWhileHeightsAboveBecomeReal()
    {
        Pane pane(rtfNote(3000, "\\sa200"));
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        pane.edit.setSelStart(pane.document()->findBlockByNumber(300).position());
        pane.bar()->setValue(pane.bar()->maximum() / 2);
        pane.edit.resize(360, 300); // every block is laid out again, the caret's too
        QApplication::processEvents();
        const int top = pane.topPosition();
        const int y = pane.screenY(top);
        QVERIFY(!pane.layout()->isLaidOut(300));
        pane.edit.cursorRect(); // lays out the caret's block and a screen above it
        QVERIFY(pane.layout()->isLaidOut(300));
        QCOMPARE(pane.topPosition(), top);
        QCOMPARE(pane.screenY(top), y);
        pane.finishLayout();
        QCOMPARE(pane.topPosition(), top);
        QVERIFY(std::abs(pane.screenY(top) - y) <= 1);
    }

    // A note of screenshots opened with its caret at the end shows its end, and goes on
    // showing it while the pictures above get their real heights and when the pane gets
    // narrower; what the screen shows is what a painting at the scroll value shows.
    void noteOfPicturesShowsWhatTheScrollBarSays()
    {
        Pane pane(pictureNote(12), false, QSize(480, 260));
        QVERIFY(pane.layout());
        QTextDocument *doc = pane.document();
        pane.edit.setSelStart(doc->characterCount() - 1);
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        const auto caretShown = [&] { return pane.edit.viewport()->rect().contains(pane.edit.cursorRect()); };
        // Pixels of the window as the screen has them against the viewport painted afresh.
        const auto screenMatchesPainting = [&] {
            const QImage window = pane.edit.screen()->grabWindow(pane.edit.winId()).toImage();
            const QRect viewport(pane.edit.viewport()->mapTo(&pane.edit, QPoint(0, 0)), pane.edit.viewport()->size());
            const QImage shown = window.copy(viewport).convertToFormat(QImage::Format_RGB32);
            const QImage painted = pane.edit.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            return !shown.isNull() && shown == painted;
        };
        QVERIFY(caretShown());
        pane.finishLayout();
        QApplication::processEvents();
        QVERIFY(caretShown());
        QVERIFY2(pane.bar()->value() >= pane.bar()->maximum() - 20, qPrintable(rangeReport(pane)));
        QVERIFY(screenMatchesPainting());

        pane.edit.resize(430, 260); // the pictures shrink with the pane
        QApplication::processEvents();
        pane.finishLayout();
        QApplication::processEvents();
        QCOMPARE(pane.bar()->maximum(), pane.expectedMaximum());
        QVERIFY(caretShown());
        QVERIFY(screenMatchesPainting());
    }

    // Blocks not laid out yet are estimated with their pictures' heights: the scroll range of
    // a note of screenshots is about right from the start, not a fraction of its real height
    // that grows while the background layout goes on.
    void picturesAreEstimatedAtTheirHeight()
    {
        Pane pane(pictureNote(20), false, QSize(480, 260));
        QVERIFY(pane.layout());
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        QVERIFY(pane.layout()->hasPendingWork());
        const double estimated = pane.layout()->documentSize().height();
        pane.finishLayout();
        const double real = pane.layout()->documentSize().height();
        QVERIFY2(std::abs(estimated - real) <= real * 0.05,
                 qPrintable(QStringLiteral("estimated %1 px, laid out %2 px").arg(estimated).arg(real)));
    }

    // A pane that gets lower (the divider restored at start, the window made smaller) keeps a
    // caret the user could see in sight; a caret scrolled out of sight is not brought back.
    void caretShownStaysShownWhenThePaneGetsLower_data()
    {
        QTest::addColumn<bool>("qtLayout");
        QTest::addColumn<bool>("caretShownBefore");
        QTest::newRow("ours, caret shown") << false << true;
        QTest::newRow("Qt's, caret shown") << true << true;
        QTest::newRow("ours, caret out of sight") << false << false;
        QTest::newRow("Qt's, caret out of sight") << true << false;
    }
    void caretShownStaysShownWhenThePaneGetsLower()
    {
        QFETCH(bool, qtLayout);
        QFETCH(bool, caretShownBefore);
        Pane pane(rtfNote(300), qtLayout, QSize(420, 400));
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        const auto caretShown = [&] { return pane.edit.viewport()->rect().contains(pane.edit.cursorRect()); };
        pane.edit.setSelStart(pane.document()->characterCount() - 1); // the end, at the bottom of the view
        // (on a slow build the heights above may still become real first)
        QTRY_VERIFY(caretShown());
        if (!caretShownBefore) {
            pane.bar()->setValue(pane.bar()->value() / 2);
            QApplication::processEvents();
            QVERIFY(!caretShown());
        }
        const int value = pane.bar()->value();
        pane.edit.resize(420, 250);
        QApplication::processEvents();
        QCOMPARE(caretShown(), caretShownBefore);
        if (!caretShownBefore)
            QCOMPARE(pane.bar()->value(), value);
    }
};

QTEST_MAIN(LazyScrollTest)
#include "tst_lazyscroll.moc"
