#pragma once

// Dialogs show where the keyboard focus is from the moment they open. Qt's styles draw the
// focus frame only after the focus was moved with the keyboard, so someone who opened a
// dialog from the keyboard would not see which control the next key acts on. Covers every
// dialog of the application, Qt's own (colour, font, file) included. Installing twice does
// nothing more.
void showFocusInDialogs();
