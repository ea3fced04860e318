#pragma once

#include <QFlags>

class QWidget;

// Which edges of its parent a control keeps its distance to when the parent is resized, for
// forms whose controls are placed by coordinates. Left and top is the default (it stays put);
// right or bottom alone moves with that edge; left and right (top and bottom) stretches.
enum TAnchorKind { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
Q_DECLARE_FLAGS(TAnchors, TAnchorKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(TAnchors)

TAnchors Anchors(const QWidget *control);
// Sets the control's anchors; its parent then moves it along as the parent's size changes.
void SetAnchors(QWidget *control, TAnchors anchors);

// Applies the growth of the container since the last time to its anchored children now (a hidden
// container gets no resize events until it is shown).
void FollowAnchors(QWidget *container);
