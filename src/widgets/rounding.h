#pragma once

#include <cmath>

// Rounds halves to the even neighbour (0.5 → 0, 1.5 → 2, 76.5 → 76), as the program's
// proportions and alpha levels expect.
inline int roundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5)
        return static_cast<int>(floor) + 1;
    if (diff < 0.5)
        return static_cast<int>(floor);
    const int f = static_cast<int>(floor);
    return (f % 2 == 0) ? f : f + 1;
}
