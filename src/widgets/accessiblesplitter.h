#pragma once

// Assistive technology meets a splitter's panes in the order they show (the upper note
// before the lower one), and not its handles: a handle is an unnamed strip that only the
// mouse moves. Installing twice does nothing more.
void installAccessibleSplitters();
