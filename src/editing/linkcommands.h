#pragma once

class TRichEdit;

// The editor menu's link commands: the pane's selection handed to the desktop. A target the
// desktop would not open is said, with the target.
namespace linkcommands {

// "Send email": a new mail to the selected address.
void sendEmail(const TRichEdit &pane);
// "Open URL": the selected web address in the browser.
void openUrl(const TRichEdit &pane);

} // namespace linkcommands
