#pragma once

class QSplitter;

// Where the splitter divides the window between the two panes: the upper pane's share of the
// window's client height, kept when the window is resized.
namespace panedivider {

// Gives the upper pane divider (0 to 1) of clientHeight, halves rounded to even, but never
// less than its minimum height; the lower pane takes the rest.
void place(QSplitter &splitter, int clientHeight, double divider);

// The upper pane's share of clientHeight as the user left the splitter.
double share(const QSplitter &splitter, int clientHeight);

} // namespace panedivider
