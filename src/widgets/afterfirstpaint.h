#pragma once

#include <functional>

class QWidget;

// Runs `work` once, right after `widget` has painted for the first time: for start-up work the
// first screen need not wait for.
void afterFirstPaint(QWidget &widget, std::function<void()> work);
