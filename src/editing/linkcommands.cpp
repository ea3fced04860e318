#include "editing/linkcommands.h"

#include "editing/links.h"
#include "richtext/richedit.h"
#include "platform/shell.h"
#include "widgets/messagedialogs.h"

namespace linkcommands {

namespace {

void openTarget(const QString &target, const QString &failure)
{
    if (!shell::OpenLink(target))
        ShowMessageBox(failure, target);
}

} // namespace

void sendEmail(const TRichEdit &pane)
{
    openTarget(links::MailTarget(pane.SelText()), QStringLiteral("No e-mail could be started to this address"));
}

void openUrl(const TRichEdit &pane)
{
    openTarget(links::UrlTarget(pane.SelText()), QStringLiteral("This web address could not be opened"));
}

} // namespace linkcommands
