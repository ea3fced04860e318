#pragma once

class QWidget;

// Prepares a form laid out for 96 dots per inch for the screen it is shown on. The form's
// optional properties "Scaled", "AutoScroll", "ShowHint" (bool) and "Position" (TPosition)
// are read and, for ShowHint, written; a form without them counts as having them false.

// Reports settings that defeat manual scaling, turns hints on and scales the form by the step
// of the screen's resolution. Returns the factor used (1.0, 1.25, 1.5 or 2.0).
double StandardizeFormFont(QWidget *form, bool leaveAnchors);

// The scale step for a resolution in dots per inch.
double ScreenScaleFactor(int dotsPerInch);

// Scales the form and all its controls by multiplier / divisor, the anchors frozen meanwhile
// unless leaveAnchors, keeping a centred form centred and the form inside the screen's work area.
void ScaleFormBy(QWidget *form, int multiplier, int divisor, bool leaveAnchors);

// Scales the controls' places, sizes and own font sizes and the form's client size, the form's
// position left alone (what ScaleFormBy builds on; also the About box's own 96-dpi scaling).
void ScaleBy(QWidget *form, int multiplier, int divisor);
