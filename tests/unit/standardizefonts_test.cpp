// Form scaling: the resolution steps, scaling with frozen anchors, keeping centred forms
// centred and forms inside the work area, and the hints switch.
#include "qtprinters.h"
#include "widgets/anchors.h"
#include "widgets/formposition.h"
#include "widgets/formscaling.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

TEST(ScreenScaleFactor, StepsAndTheirBoundaries)
{
    const struct {
        int dpi;
        double factor;
    } cases[] = {{72, 1.0},  {96, 1.0},  {110, 1.0}, {111, 1.25}, {120, 1.25}, {134, 1.25}, {135, 1.5},
                 {144, 1.5}, {170, 1.5}, {171, 2.0}, {192, 2.0},  {240, 2.0},  {288, 2.0}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(ScreenScaleFactor(c.dpi), c.factor) << c.dpi << " dpi";
}

namespace {

QRect workArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A hidden form of the given place and size, with an optional Position property.
std::unique_ptr<QWidget> makeForm(const QRect &bounds, int position = poDesigned)
{
    auto form = std::make_unique<QWidget>();
    form->setObjectName(QStringLiteral("testform"));
    form->setProperty("Position", position);
    form->setGeometry(bounds);
    return form;
}

} // namespace

TEST(ScaleFormBy, CentredFormStaysCentred)
{
    const QRect area = workArea();
    const QRect start(area.x() + 200, area.y() + 100, 300, 200);
    auto form = makeForm(start, poScreenCenter);
    ScaleFormBy(form.get(), 125, 100, false);
    EXPECT_EQ(form->size(), QSize(375, 250));
    EXPECT_EQ(form->pos(), start.topLeft() - QPoint(37, 25)); // 75 / 2 truncated
    EXPECT_LE(qAbs(form->geometry().center().x() - start.center().x()), 1);
}

TEST(ScaleFormBy, DesignedFormKeepsItsCorner)
{
    const QRect area = workArea();
    const QRect start(area.x() + 10, area.y() + 20, 300, 200);
    auto form = makeForm(start, poDesigned);
    ScaleFormBy(form.get(), 150, 100, false);
    EXPECT_EQ(form->geometry(), QRect(start.topLeft(), QSize(450, 300)));
}

TEST(ScaleFormBy, FormIsKeptInsideTheWorkArea)
{
    const QRect area = workArea();
    // At factor 1 the size stays, but a form reaching past the right and bottom edges moves in.
    auto pastEdge = makeForm(QRect(area.right() - 100, area.bottom() - 50, 300, 200));
    ScaleFormBy(pastEdge.get(), 100, 100, false);
    EXPECT_EQ(pastEdge->geometry(), QRect(area.x() + area.width() - 300, area.y() + area.height() - 200, 300, 200));

    // A centred form near the top-left corner that would move past it is held at the corner.
    auto corner = makeForm(QRect(area.x() + 5, area.y() + 5, 300, 200), poScreenCenter);
    ScaleFormBy(corner.get(), 200, 100, false);
    EXPECT_EQ(corner->geometry(), QRect(area.topLeft(), QSize(600, 400)));
}

TEST(ScaleFormBy, NothingHappensForZeroOverZero)
{
    const QRect area = workArea();
    auto form = makeForm(QRect(area.right() - 10, area.y() + 10, 300, 200));
    const QRect before = form->geometry();
    ScaleFormBy(form.get(), 0, 0, false);
    EXPECT_EQ(form->geometry(), before);
}

TEST(ScaleFormBy, ControlsAndOwnFontsScale)
{
    auto form = makeForm(QRect(workArea().topLeft() + QPoint(10, 10), QSize(300, 200)));
    auto *label = new QLabel(QStringLiteral("x"), form.get());
    label->setGeometry(17, 10, 337, 31);
    QFont font = label->font();
    font.setPixelSize(24);
    label->setFont(font);
    auto *inherits = new QLabel(QStringLiteral("y"), form.get()); // follows the form's font
    inherits->setGeometry(8, 62, 100, 19);
    ScaleFormBy(form.get(), 125, 100, false);
    // left, top, and the right and bottom edges are scaled, rounding halves away from zero
    EXPECT_EQ(label->geometry(), QRect(21, 13, 443 - 21, 51 - 13));
    EXPECT_EQ(label->font().pixelSize(), 30);
    EXPECT_EQ(inherits->font().resolveMask() & QFont::SizeResolved, 0u);
}

TEST(ScaleFormBy, AnchorsAreFrozenDuringScalingAndRestoredAfter)
{
    auto form = makeForm(QRect(workArea().topLeft() + QPoint(10, 10), QSize(300, 200)));
    auto *corner = new QWidget(form.get());
    corner->setGeometry(200, 100, 50, 20);
    SetAnchors(corner, akRight | akBottom);
    auto *plain = new QWidget(form.get());
    plain->setGeometry(10, 10, 40, 40);

    ScaleFormBy(form.get(), 125, 100, false);
    FollowAnchors(form.get()); // what showing the form would apply
    EXPECT_EQ(corner->geometry(), QRect(250, 125, 63, 25)) << "moved a second time by the form's growth";
    EXPECT_EQ(Anchors(corner), akRight | akBottom);
    EXPECT_EQ(Anchors(plain), akLeft | akTop);

    // The restored anchors work again: the form grows by 10 × 20, the control follows its corner.
    form->resize(form->width() + 10, form->height() + 20);
    FollowAnchors(form.get());
    EXPECT_EQ(corner->pos(), QPoint(260, 145));
}

TEST(ScaleFormBy, WithTheFlagSetAnchorsAreLeftAlone)
{
    auto form = makeForm(QRect(workArea().topLeft() + QPoint(10, 10), QSize(300, 200)));
    auto *corner = new QWidget(form.get());
    corner->setGeometry(200, 100, 50, 20);
    SetAnchors(corner, akRight | akBottom);
    ScaleFormBy(form.get(), 125, 100, true);
    FollowAnchors(form.get());
    // Scaled, then moved once more by the growth of 75 × 50, as its anchors ask.
    EXPECT_EQ(corner->pos(), QPoint(250 + 75, 125 + 50));
}

namespace {

QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QByteArray(context.category) == "quillory")
        capturedMessages << message;
}

} // namespace

TEST(StandardizeFormFont, TurnsHintsOnAndReportsScalingSettings)
{
    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    auto form = makeForm(QRect(workArea().topLeft() + QPoint(10, 10), QSize(300, 200)));
    form->setProperty("ShowHint", false);
    form->setProperty("Scaled", true);
    const double factor = StandardizeFormFont(form.get(), false);
    EXPECT_TRUE(form->property("ShowHint").toBool());
    EXPECT_DOUBLE_EQ(factor, ScreenScaleFactor(form->logicalDpiY()));
    ASSERT_EQ(capturedMessages.size(), 2);
    EXPECT_TRUE(capturedMessages[0].startsWith("WARNING: StandardizeFormFont: Form \"testform\" is set to Scaled."));
    EXPECT_EQ(capturedMessages[1],
              "INFORMATION: StandardizeFormFont: Turning on form \"testform\" hints. (ShowHint := True)");

    // Hints already on, not scaled by the platform: nothing to say.
    capturedMessages.clear();
    auto quiet = makeForm(QRect(workArea().topLeft() + QPoint(10, 10), QSize(300, 200)));
    quiet->setProperty("ShowHint", true);
    StandardizeFormFont(quiet.get(), false);
    EXPECT_TRUE(capturedMessages.isEmpty()) << capturedMessages.join('\n').toStdString();

    capturedMessages.clear();
    EXPECT_DOUBLE_EQ(StandardizeFormFont(nullptr, false), 1.0);
    EXPECT_EQ(capturedMessages.size(), 1);
    qInstallMessageHandler(previous);
}
