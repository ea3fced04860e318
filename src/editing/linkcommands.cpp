#include "editing/linkcommands.h"

#include "editing/links.h"
#include "richtext/richedit.h"
#include "platform/shell.h"
#include "widgets/messagedialogs.h"

namespace linkcommands {

namespace {

// Returns at once; the desktop's refusal, now or when its opener answers, is said.
void openTarget(const QString &target, const QString &failure, const TRichEdit &pane)
{
    shell::OpenLink(target, pane.window(), [target, failure](const QString &reason) {
        ShowMessageBox(failure, reason.isEmpty() ? target : target + QStringLiteral("\r") + reason);
    });
}

} // namespace

void sendEmail(const TRichEdit &pane)
{
    openTarget(links::MailTarget(pane.SelText()), QStringLiteral("No e-mail could be started to this address"), pane);
}

void openUrl(const TRichEdit &pane)
{
    openTarget(links::UrlTarget(pane.SelText()), QStringLiteral("This web address could not be opened"), pane);
}

} // namespace linkcommands
