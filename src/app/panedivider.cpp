/*
 * Places the splitter from the upper pane's stored share of the client height and reads that share
 * back, so the division keeps its proportion when the window is resized.
 */
#include "app/panedivider.h"

#include "widgets/rounding.h"

#include <QSplitter>

namespace panedivider {

void place(QSplitter &splitter, int clientHeight, double divider)
{
    if (clientHeight <= 0)
        return;
    const int upper = qMax(splitter.widget(0)->minimumHeight(), roundHalfEven(clientHeight * divider));
    // With 400 pixels, a share of 0.5 and a 5-pixel handle, the upper pane gets 200 and the lower
    // one 195.
    splitter.setSizes({upper, qMax(0, clientHeight - upper - splitter.handleWidth())});
    splitter.handle(1)->update();
}

double share(const QSplitter &splitter, int clientHeight)
{
    return static_cast<double>(splitter.widget(0)->height()) / clientHeight;
}

} // namespace panedivider
