/*
 * Scales a form laid out by coordinates. ScaleBy multiplies each control's place, size and own
 * font size by multiplier / divisor, and ScaleFormBy wraps that with anchor handling and placement
 * on the screen. ScaleFormBy first freezes every control's anchors at left and top so the form's
 * own resize moves nothing, then takes in the growth and restores the anchors, then recentres a
 * centring form and keeps it within the nearest screen's work area. StandardizeFormFont logs form
 * settings, turns ShowHint on and picks the factor from the form's logical vertical DPI.
 */
#include "widgets/formscaling.h"

#include "platform/log.h"
#include "widgets/anchors.h"
#include "widgets/formposition.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// a * m / d rounded half away from zero, computed without overflow.
int mulDiv(int a, int m, int d)
{
    // E.g. 75 * 125 / 100 = 93.75 rounds to 94, and -5 * 3 / 2 = -7.5 rounds to -8.
    return static_cast<int>(std::lround(static_cast<double>(a) * m / d));
}

QString quotedName(const QWidget *form)
{
    return QLatin1Char('"') + form->objectName() + QLatin1Char('"');
}

bool boolProperty(const QWidget *form, const char *name)
{
    return form->property(name).toBool();
}

// Direct children first, in their order, then down into each child that holds controls.
void walkControls(QWidget *container, std::vector<QWidget *> &out)
{
    // Children that are windows, such as dialogs parented to the form, are skipped together with
    // everything below them.
    std::vector<QWidget *> children;
    for (QObject *object : container->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow())
            children.push_back(child);
    }
    out.insert(out.end(), children.begin(), children.end());
    for (QWidget *child : children)
        walkControls(child, out);
}

std::vector<QWidget *> containersOf(QWidget *form)
{
    std::vector<QWidget *> controls;
    walkControls(form, controls);
    // The form comes first, then, in walk order, each control that has a direct widget child;
    // FollowAnchors is applied to these.
    std::vector<QWidget *> containers{form};
    for (QWidget *control : controls)
        if (!control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
            containers.push_back(control);
    return containers;
}

void scaleOwnFont(QWidget *widget, int m, int d)
{
    if (!widget->testAttribute(Qt::WA_SetFont) || !(widget->font().resolveMask() & QFont::SizeResolved))
        return; // the size follows the parent's, which is scaled already
    QFont font = widget->font();
    // Pixel sizes are rounded and kept at least 1; point sizes are scaled as fractions, e.g. 9 pt
    // at 125/100 becomes 11.25 pt.
    if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, mulDiv(font.pixelSize(), m, d)));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * m / d);
    widget->setFont(font);
}

void scaleControls(QWidget *container, int m, int d)
{
    for (QObject *object : container->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow())
            continue;
        const QRect g = child->geometry();
        const int left = mulDiv(g.x(), m, d);
        const int top = mulDiv(g.y(), m, d);
        // The right and bottom edges are scaled and the size taken as the difference, so controls
        // that touch keep touching: x 10 and width 15 at 3/2 give left 15, right 38 (37.5 rounded)
        // and width 23, and a neighbour at x 25 starts at 38.
        const int width = mulDiv(g.x() + g.width(), m, d) - left;
        const int height = mulDiv(g.y() + g.height(), m, d) - top;
        // setGeometry is held to the min and max sizes, so a fixed-size control gets its new fixed
        // size first.
        if (child->minimumSize() == child->maximumSize())
            child->setFixedSize(width, height);
        child->setGeometry(left, top, width, height);
        scaleOwnFont(child, m, d);
        scaleControls(child, m, d);
    }
}

// The screen the form lies on, or the nearest one when it lies on none.
QScreen *nearestScreen(const QRect &bounds)
{
    // Only the centre is tested; if no screen holds it, the screen whose rectangle is nearest to
    // the centre by squared distance wins, the earliest in the list on a tie.
    if (QScreen *screen = QGuiApplication::screenAt(bounds.center()))
        return screen;
    QScreen *nearest = nullptr;
    qint64 best = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const qint64 dx = qMax(0, qMax(g.left() - bounds.center().x(), bounds.center().x() - g.right()));
        const qint64 dy = qMax(0, qMax(g.top() - bounds.center().y(), bounds.center().y() - g.bottom()));
        if (!nearest || dx * dx + dy * dy < best) {
            nearest = screen;
            best = dx * dx + dy * dy;
        }
    }
    return nearest;
}

} // namespace

// E.g. 96 dpi gives 1.0, 120 gives 1.25, 144 gives 1.5 and 192 gives 2.0; the limits 110, 134 and
// 170 belong to the lower step.
double ScreenScaleFactor(int dotsPerInch)
{
    if (dotsPerInch <= 110)
        return 1.0;
    if (dotsPerInch <= 134)
        return 1.25;
    if (dotsPerInch <= 170)
        return 1.5;
    return 2.0;
}

void ScaleBy(QWidget *form, int multiplier, int divisor)
{
    // Equal terms mean no change, and a zero divisor returns before mulDiv could divide by it.
    if (multiplier == divisor || divisor == 0)
        return;
    // The form's own font, then its controls, then its size, with the same rounding: 400x300 at
    // 125/100 becomes 500x375.
    scaleOwnFont(form, multiplier, divisor);
    scaleControls(form, multiplier, divisor);
    const QSize client(mulDiv(form->width(), multiplier, divisor), mulDiv(form->height(), multiplier, divisor));
    if (form->minimumSize() == form->maximumSize())
        form->setFixedSize(client);
    else
        form->resize(client);
}

void ScaleFormBy(QWidget *form, int multiplier, int divisor, bool leaveAnchors)
{
    // 0/0 counts as no scaling and passes silently; any other zero divisor is logged and ignored.
    if (multiplier == 0 && divisor == 0)
        return;
    if (divisor == 0) {
        qCWarning(lcQuillory) << "ScaleFormBy: divisor 0 for form" << quotedName(form) << "- not scaled";
        return;
    }
    // Kept from before scaling, both for recentring and for picking the screen.
    const QRect oldBounds(form->pos(), form->frameGeometry().size());

    std::vector<std::pair<QWidget *, TAnchors>> frozen;
    if (!leaveAnchors) {
        std::vector<QWidget *> controls;
        walkControls(form, controls);
        // Every control's anchors are recorded, even those already at left and top, so all of them
        // are restored; only the ones that differ are changed now.
        for (QWidget *control : controls) {
            const TAnchors anchors = Anchors(control);
            frozen.emplace_back(control, anchors);
            if (anchors != TAnchors(akLeft | akTop))
                SetAnchors(control, akLeft | akTop);
        }
    }
    const auto restoreAnchors = [&] {
        // The growth is taken in while the anchors are still frozen, so it moves nothing twice.
        for (QWidget *container : containersOf(form))
            FollowAnchors(container);
        for (const auto &[control, anchors] : frozen)
            SetAnchors(control, anchors);
    };
    // The anchors are given back even when ScaleBy throws, and the exception then reaches the
    // caller.
    try {
        ScaleBy(form, multiplier, divisor);
    } catch (...) {
        restoreAnchors();
        throw;
    }
    restoreAnchors();

    const QRect newBounds(form->pos(), form->frameGeometry().size());
    int left = newBounds.x();
    int top = newBounds.y();
    if (IsCentringPosition(form->property("Position").toInt())) {
        // A centring form moves back by half its growth: width 400 becoming 500 at x 300 gives
        // left 250, and the centre stays at 500.
        left = newBounds.x() - (newBounds.width() - oldBounds.width()) / 2;
        top = newBounds.y() - (newBounds.height() - oldBounds.height()) / 2;
    }

    if (QScreen *screen = nearestScreen(oldBounds)) {
        QRect work = screen->availableGeometry();
        if (!work.isValid()) {
            qCWarning(lcQuillory) << "ScaleFormBy: the work area of screen" << screen->name()
                                  << "is unknown; using the whole screen";
            work = screen->geometry();
        }
        // x + width is one past the last pixel. A form reaching past the right or bottom is pulled
        // back until its edge meets it, then left and top are raised to the work area, so a form
        // larger than the area lines up with its top-left corner.
        const int workRight = work.x() + work.width();
        const int workBottom = work.y() + work.height();
        if (workRight < newBounds.x() + newBounds.width())
            left = workRight - newBounds.width();
        if (workBottom < newBounds.y() + newBounds.height())
            top = workBottom - newBounds.height();
        left = qMax(left, work.x());
        top = qMax(top, work.y());
    } else {
        // With no screen at all, only negative coordinates are raised to zero.
        left = qMax(left, 0);
        top = qMax(top, 0);
    }
    form->move(left, top);
}

double StandardizeFormFont(QWidget *form, bool leaveAnchors)
{
    if (!form) {
        // A programming error; a notes program must not end over it with unsaved text.
        qCCritical(lcQuillory) << "Assertion failure (formscaling): StandardizeFormFont without a form";
        return 1.0;
    }
    // These checks only log; the form is scaled either way.
    if (boolProperty(form, "Scaled"))
        qCWarning(lcQuillory).noquote()
            << QStringLiteral("WARNING: StandardizeFormFont: Form ") + quotedName(form) +
                   QStringLiteral(" is set to Scaled. Proper form scaling requires VCL scaling to be disabled, unless "
                                  "you implement scaling by overriding the protected ChangeScale() method of the "
                                  "form.");
    const bool normalState =
        !(form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    // AutoScroll is reported only while the form is not minimized, maximized or full screen.
    if (boolProperty(form, "AutoScroll") && normalState)
        qCWarning(lcQuillory).noquote()
            << QStringLiteral("WARNING: StandardizeFormFont: Form ") + quotedName(form) +
                   QStringLiteral(" is set to AutoScroll. Form designed size will be suseptable to changes in "
                                  "Windows form caption height (e.g. 2000 vs XP).");
    // ShowHint is the only property written here, and the change is logged as information.
    if (!boolProperty(form, "ShowHint")) {
        form->setProperty("ShowHint", true);
        qCInfo(lcQuillory).noquote() << QStringLiteral("INFORMATION: StandardizeFormFont: Turning on form ") +
                                            quotedName(form) + QStringLiteral(" hints. (ShowHint := True)");
    }
    const double factor = ScreenScaleFactor(form->logicalDpiY());
    // The factor goes in as a percentage over 100: 1.25 becomes 125 / 100.
    ScaleFormBy(form, static_cast<int>(std::lround(factor * 100)), 100, leaveAnchors);
    return factor;
}
