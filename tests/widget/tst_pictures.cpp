// Pictures and tables in the pane, on the offscreen platform: paste and drop of images, a
// click selects a picture, copy hands it to other programs, wide pictures fit the pane, Tab
// goes from cell to cell.
#include "richtext/richedit.h"
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfpicture.h"
#include "support/testimages.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

namespace {

QByteArray noteWithPicture(QSize pixels)
{
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 before " +
           rtf::pictureGroup(pngOf(pixels, Qt::red), false, pixels, QSizeF(pixels)) + " after\\par}";
}

int picturePosition(const TRichEdit &pane)
{
    return int(pane.document()->toPlainText().indexOf(QChar::ObjectReplacementCharacter));
}

// Where the picture is drawn, in viewport coordinates.
QRect pictureRect(TRichEdit &pane)
{
    QTextCursor c(pane.document());
    c.setPosition(picturePosition(pane));
    const QRect before = pane.cursorRect(c);
    c.setPosition(picturePosition(pane) + 1);
    const QRect after = pane.cursorRect(c);
    return QRect(QPoint(before.left(), after.top()), QPoint(after.left(), after.bottom()));
}

QString pictureNameIn(const TRichEdit &pane)
{
    QTextCursor c(pane.document());
    c.setPosition(picturePosition(pane) + 1);
    return c.charFormat().toImageFormat().name();
}

void deleteAll(TRichEdit &pane)
{
    pane.SelectAll();
    QTest::keyClick(pane.viewport(), Qt::Key_Delete);
}

// Whether the store still has the picture's bytes, once the sweeps asked for have run.
bool stillKept(const QString &name)
{
    QCoreApplication::processEvents();
    return !rtf::pictureGroupNamed(name).isEmpty();
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    void pasteImageFromClipboard_data();
    void pasteImageFromClipboard();
    void dropImageFromAnotherProgram();
    void clickSelectsPictureForDeleteAndCopy();
    void widePictureFitsThePane();
    void tabGoesFromCellToCell();
    void pictureForgottenOnlyWhenNothingBringsItBack();
    void copiedPictureOutlivesItsNote();
};

void TestPictures::pasteImageFromClipboard_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("blip");
    QTest::newRow("png") << QStringLiteral("image/png") << QByteArray("\\pngblip");
    QTest::newRow("any image") << QStringLiteral("application/x-qt-image") << QByteArray("\\pngblip");
}

void TestPictures::pasteImageFromClipboard()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, blip);
    TRichEdit pane;
    pane.resize(400, 300);
    pane.show();
    pane.setSelText(QStringLiteral("ab"));
    pane.setSelStart(1);
    auto *mime = new QMimeData;
    if (type == u"image/png")
        mime->setData(type, pngOf(QSize(30, 20), Qt::blue));
    else
        mime->setImageData(QImage::fromData(pngOf(QSize(30, 20), Qt::blue)));
    QApplication::clipboard()->setMimeData(mime);
    pane.PasteFromClipboard();
    QCOMPARE(pane.Text(), u"a\uFFFCb"_qs);
    const QByteArray rtf = pane.toRtf();
    QVERIFY(rtf.contains(blip));
    QVERIFY(rtf.contains("\\picwgoal450\\pichgoal300"));
    pane.Undo();
    QCOMPARE(pane.Text(), u"ab"_qs);
}

void TestPictures::dropImageFromAnotherProgram()
{
    TRichEdit pane;
    pane.resize(400, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QMimeData mime;
    mime.setData(QStringLiteral("image/png"), pngOf(QSize(10, 10), Qt::green));
    QSignalSpy files(&pane, &TRichEdit::filesDropped);
    const QPoint point(20, 20);
    QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane.viewport(), &move);
    QDropEvent drop(QPointF(point), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane.viewport(), &drop);
    QCOMPARE(pane.Text(), u"\uFFFC"_qs);
    QCOMPARE(files.count(), 0); // an image is no file: the note is not replaced
}

void TestPictures::clickSelectsPictureForDeleteAndCopy()
{
    TRichEdit pane;
    pane.resize(400, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.loadBytes(noteWithPicture(QSize(60, 40)));
    const QRect rect = pictureRect(pane);
    QVERIFY2(rect.width() >= 55 && rect.width() <= 65, qPrintable(QString::number(rect.width())));
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center() + QPoint(15, 0));
    QCOMPARE(pane.SelStart(), picturePosition(pane));
    QCOMPARE(pane.SelLength(), 1);
    pane.CopyToClipboard();
    const QImage copied = qvariant_cast<QImage>(QApplication::clipboard()->mimeData()->imageData());
    QCOMPARE(copied.size(), QSize(60, 40));
    QCOMPARE(copied.pixelColor(5, 5), QColor(Qt::red));
    // pasted into the other note it is the same picture, its group unchanged
    TRichEdit other;
    other.PasteFromClipboard();
    QCOMPARE(other.Text(), u"\uFFFC"_qs);
    const QByteArray group = rtf::pictureGroup(pngOf(QSize(60, 40), Qt::red), false, QSize(60, 40), QSizeF(60, 40));
    QVERIFY(other.toRtf().contains(group));
    QTest::keyClick(pane.viewport(), Qt::Key_Delete);
    QCOMPARE(pane.Text(), u"before  after"_qs);
    // a click on the text beside it selects nothing
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(6, rect.bottom() - 4));
    QCOMPARE(pane.SelLength(), 0);
}

void TestPictures::widePictureFitsThePane()
{
    TRichEdit pane;
    pane.resize(400, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.loadBytes(noteWithPicture(QSize(1280, 800)));
    QTRY_VERIFY(pictureRect(pane).width() > 0);
    const QRect rect = pictureRect(pane);
    QVERIFY2(rect.width() <= pane.viewport()->width() && rect.width() > pane.viewport()->width() / 2,
             qPrintable(QStringLiteral("%1 in %2").arg(rect.width()).arg(pane.viewport()->width())));
    QVERIFY(pane.toRtf().contains("\\picwgoal19200\\pichgoal12000")); // the stored size stays
}

void TestPictures::tabGoesFromCellToCell()
{
    TRichEdit pane;
    pane.resize(400, 300);
    pane.show();
    pane.loadBytes("{\\rtf1 \\trowd\\cellx1000\\cellx2000 \\intbl a\\cell b\\cell\\row\\pard after\\par}");
    QTextTable *table = nullptr;
    for (QTextFrame *frame : pane.document()->rootFrame()->childFrames())
        table = qobject_cast<QTextTable *>(frame);
    QVERIFY(table);
    QTextCursor c = table->cellAt(0, 0).lastCursorPosition();
    pane.setTextCursor(c);
    QTest::keyClick(pane.viewport(), Qt::Key_Tab);
    QTest::keyClicks(pane.viewport(), QStringLiteral("x"));
    QCOMPARE(pane.textCursor().currentTable(), table);
    QCOMPARE(table->cellAt(pane.textCursor()).column(), 1);
    QTest::keyClick(pane.viewport(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(table->cellAt(pane.textCursor()).column(), 0);
    QTest::keyClick(pane.viewport(), Qt::Key_Tab);
    QTest::keyClick(pane.viewport(), Qt::Key_Tab); // past the last cell: out of the table
    QCOMPARE(pane.textCursor().currentTable(), nullptr);
    QTest::keyClick(pane.viewport(), Qt::Key_Tab); // outside tables a tab character
    QVERIFY(pane.Text().contains(u'\t'));
    QVERIFY(!pane.Text().contains(u"a\t"_qs));
    QVERIFY(pane.Text().contains(u"xb"_qs));
}

void TestPictures::pictureForgottenOnlyWhenNothingBringsItBack()
{
    const QByteArray note = noteWithPicture(QSize(24, 16));
    const QByteArray group = rtf::pictureGroup(pngOf(QSize(24, 16), Qt::red), false, QSize(24, 16), QSizeF(24, 16));
    TRichEdit first;
    TRichEdit second;
    first.loadBytes(note);
    second.loadBytes(note);
    const QString name = pictureNameIn(first);
    QVERIFY(name.startsWith(QLatin1String(rtf::pictureScheme)));
    QCOMPARE(pictureNameIn(second), name); // the same bytes, the same picture

    // gone from one note and its undo history: the other note still shows it
    deleteAll(first);
    first.document()->clearUndoRedoStacks();
    QVERIFY(stillKept(name));
    QVERIFY(!rtf::pictureImage(name).isNull());
    QVERIFY(second.toRtf().contains(group));

    // deleted from the other note too, but its undo brings it back
    deleteAll(second);
    first.Clear();
    first.document()->clearUndoRedoStacks(); // a sweep with the undo step in the other note
    QVERIFY(stillKept(name));
    second.Undo();
    QVERIFY(second.toRtf().contains(group));

    // nothing can bring it back: its bytes and its decoded image leave memory
    deleteAll(second);
    second.document()->clearUndoRedoStacks();
    QVERIFY(!stillKept(name));
    QVERIFY(rtf::pictureImage(name).isNull());
    // read again, it is a picture as before
    first.loadBytes(note);
    QVERIFY(first.toRtf().contains(group));
}

void TestPictures::copiedPictureOutlivesItsNote()
{
    const QByteArray group = rtf::pictureGroup(pngOf(QSize(20, 12), Qt::blue), false, QSize(20, 12), QSizeF(20, 12));
    TRichEdit pane;
    pane.loadBytes("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 a " + group + " b\\par}");
    const QString name = pictureNameIn(pane);
    pane.setSelection(picturePosition(pane), 1);
    pane.CopyToClipboard();
    deleteAll(pane);
    pane.document()->clearUndoRedoStacks();
    QVERIFY(stillKept(name));
    pane.PasteFromClipboard();
    QVERIFY(pane.toRtf().contains(group));
    // once the clipboard holds something else, only the note's text keeps it
    QApplication::clipboard()->setText(QStringLiteral("other"));
    deleteAll(pane);
    pane.document()->clearUndoRedoStacks();
    QVERIFY(!stillKept(name));
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
