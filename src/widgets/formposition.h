#pragma once

// Where a form is placed when it is shown. Forms that take part in scaling publish it as their
// "Position" property (an int holding one of these values).
enum TPosition : int {
    poDesigned, // at its own left and top
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter, // centred on the screen
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter,
};

inline bool IsCentringPosition(int position)
{
    return position == poScreenCenter || position == poDesktopCenter || position == poMainFormCenter ||
           position == poOwnerFormCenter;
}
