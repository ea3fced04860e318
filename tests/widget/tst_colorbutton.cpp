// The colour button's painting, checked on the pixels it draws.
#include "widgets/colorbutton.h"

#include <QDialog>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Colours compared as RGB values: a palette colour and a pixel may differ in their spec.
QRgb colorOf(TColor color)
{
    // The alpha is forced to opaque on both sides, so only red, green and blue take part in
    // comparisons.
    return colors::toQColor(color).rgb() | 0xFF000000u;
}

QRgb pixel(const QImage &image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000u;
}

// Rows of the face that hold anything but the fill colour (the caption's ink).
QPair<int, int> inkRows(const QImage &image, QRgb fill, int margin)
{
    // Both stay -1 when every scanned pixel matches the fill. The margin keeps the style's frame
    // out of the scan.
    int first = -1, last = -1;
    for (int y = margin; y < image.height() - margin; ++y) {
        for (int x = margin; x < image.width() - margin; ++x) {
            if (pixel(image, x, y) != fill) {
                if (first < 0)
                    first = y;
                last = y;
                // One differing pixel is enough to mark a row as ink, so the rest of that row is
                // skipped.
                break;
            }
        }
    }
    return {first, last};
}

// Counts paint events reaching the watched widget. It returns false so the painting still happens.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class ColorButtonTest : public QObject {
    Q_OBJECT
private slots:
    void facesShowBackAndHoverColors()
    {
        TColorButton button;
        button.resize(25, 25);
        // By default the back and hover colours are both button face, so an untouched button looks
        // the same under the pointer.
        QCOMPARE(button.BackColor(), colors::clBtnFace);
        QCOMPARE(button.ForeColor(), colors::clBtnText);
        QCOMPARE(button.HoverColor(), colors::clBtnFace);
        // grab() paints the widget off-screen without showing it. At 25×25, pixel (12, 12) lies
        // inside the face, away from the frame.
        QCOMPARE(pixel(button.grab().toImage(), 12, 12), colorOf(colors::clBtnFace));

        const TColor red = 0x0000FF, blue = 0xFF0000;
        button.setBackColor(red);
        button.setHoverColor(blue);
        button.move(300, 300); // away from the pointer, which rests at the screen's corner
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(pixel(button.grab().toImage(), 12, 12), colorOf(red));
        // A synthetic enter event clears ShowBackColor and the face is painted in the hover
        // colour. The leave event below sets it back to the back colour.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button, &enter);
        QVERIFY(!button.ShowBackColor());
        QCOMPARE(pixel(button.grab().toImage(), 12, 12), colorOf(blue));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        QVERIFY(button.ShowBackColor());
        QCOMPARE(pixel(button.grab().toImage(), 12, 12), colorOf(red));
    }

    void aSwatchWithEqualHoverColorLooksTheSameUnderThePointer()
    {
        TColorButton swatch;
        swatch.resize(25, 25);
        swatch.setBackColor(0x00C0FF);
        swatch.setHoverColor(0x00C0FF);
        const QImage before = swatch.grab().toImage();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&swatch, &enter);
        // With equal back and hover colours the whole image, frame included, is unchanged under
        // the pointer.
        QCOMPARE(swatch.grab().toImage(), before);
    }

    void repaintsOnlyWhenAColorReallyChanges()
    {
        TColorButton button;
        button.resize(25, 25);
        button.move(300, 300);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        PaintCounter counter;
        button.installEventFilter(&counter);
        // Delivers the paints left over from showing the window before the count is zeroed.
        QCoreApplication::processEvents();
        counter.paints = 0;
        // Setting each colour to its current value must schedule no repaint. The processEvents
        // call that follows would deliver any that had been queued.
        button.setBackColor(button.BackColor());
        button.setForeColor(button.ForeColor());
        button.setHoverColor(button.HoverColor());
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        button.setBackColor(0x123456);
        // A real change repaints. QTRY waits because update() only queues the paint.
        QTRY_VERIFY(counter.paints > 0);
    }

    void pressedFaceIsFramedFlatAndShifted()
    {
        TColorButton button;
        button.resize(30, 30);
        const TColor green = 0x00FF00;
        button.setBackColor(green);
        const int w = button.width(), h = button.height();

        const QImage raised = button.grab().toImage();
        // Raised, the bottom-right corner belongs to the style's frame while the centre is the
        // face.
        QVERIFY(pixel(raised, w - 1, h - 1) != colorOf(green)); // the style's frame
        QCOMPARE(pixel(raised, w / 2, h / 2), colorOf(green));

        button.setDown(true);
        // Pressed, the style's frame is not drawn. The bottom-right corner that was frame above
        // now shows the back colour, because the face is shifted toward it.
        const QImage pressed = button.grab().toImage();
        QCOMPARE(pixel(pressed, 0, 0), colorOf(colors::clBtnShadow)); // one shadow line
        QCOMPARE(pixel(pressed, 0, h / 2), colorOf(colors::clBtnShadow));
        QCOMPARE(pixel(pressed, 1, 1), colorOf(colors::clBtnFace)); // face moved down and right
        QCOMPARE(pixel(pressed, 2, 2), colorOf(green));
        QCOMPARE(pixel(pressed, w - 1, h - 1), colorOf(green));
    }

    void activeButtonGetsTheOutlineAndFocusedOneTheDottedRectangle()
    {
        QDialog dialog;
        auto *edit = new QLineEdit(&dialog);
        auto *button = new TColorButton(&dialog);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(edit);
        layout->addWidget(button);
        button->setFixedSize(40, 40);
        const TColor yellow = 0x00FFFF;
        button->setBackColor(yellow);
        const QRgb frame = colorOf(colors::clWindowFrame);
        // Counts frame-coloured pixels in column 4 over rows 6 to 33, 28 in all. The focus
        // rectangle, when drawn, crosses that column.
        const auto dotsOnTheFocusLine = [&](const QImage &image) {
            int dots = 0;
            for (int y = 6; y < 34; ++y)
                dots += pixel(image, 4, y) == frame;
            return dots;
        };

        // Not the active button: no outline, no focus rectangle.
        const QImage plain = button->grab().toImage();
        // Pixel (0, 20) is on the left edge halfway down, where the active-button outline is
        // drawn.
        QVERIFY(pixel(plain, 0, 20) != frame);
        QCOMPARE(dotsOnTheFocusLine(plain), 0);

        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The default button while the focus is on a control that is not a button.
        button->setDefault(true);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        const QImage active = button->grab().toImage();
        QCOMPARE(pixel(active, 0, 20), frame);
        QCOMPARE(dotsOnTheFocusLine(active), 0);

        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        const QImage focused = button->grab().toImage();
        QCOMPARE(pixel(focused, 0, 20), frame);
        // At least 5 and fewer than 28 of the 28 pixels: a dotted line, neither absent nor solid.
        QVERIFY(dotsOnTheFocusLine(focused) >= 5);
        QVERIFY(dotsOnTheFocusLine(focused) < 28); // dotted, not solid
    }

    void enabledCaptionWrapsFromTheTopDisabledOneIsOneCentredLine()
    {
        TColorButton button;
        button.resize(90, 90);
        button.setText(QStringLiteral("alpha beta gamma delta"));
        const TColor cyan = 0xFFFF00;
        button.setBackColor(cyan);
        // One text line's height, the unit for the span checks below.
        const int line = button.fontMetrics().height();

        // Margin 4 skips the frame. A first ink row above 12 means the caption starts near the
        // top. A span over 1.5 lines means it wrapped.
        const auto [top, bottom] = inkRows(button.grab().toImage(), colorOf(cyan), 4);
        QVERIFY(top >= 0);
        QVERIFY2(top < 12, "the caption starts at the top of the face");
        QVERIFY2(bottom - top + 1 > line * 3 / 2, "the caption wraps over several lines");

        button.setEnabled(false);
        // Disabled, the ink spans at most one line plus a pixel. Its middle row lies within half a
        // line plus 2 of row 45, the middle of the 90-pixel face.
        const auto [dTop, dBottom] = inkRows(button.grab().toImage(), colorOf(cyan), 4);
        QVERIFY(dTop >= 0);
        QVERIFY2(dBottom - dTop + 1 <= line + 1, "one line");
        const int middle = (dTop + dBottom) / 2;
        QVERIFY2(qAbs(middle - 45) <= line / 2 + 2, "centred vertically");
    }
};

QTEST_MAIN(ColorButtonTest)
#include "tst_colorbutton.moc"
