#pragma once

// A top-level window made of a plain QWidget presents itself to assistive technology as an
// unnamed area ("filler"), so screen readers do not treat it as a window. Once this is
// installed such windows are windows ("frame"), named by their title, as QMainWindow and
// QDialog windows are. Installing twice does nothing more.
void installAccessibleWindowRole();
