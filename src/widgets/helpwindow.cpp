/*
 * A non-modal dialog with a text browser above a Close button; showPage loads a local HTML file
 * into the browser, and only once that succeeds does it show and raise the window, titled after
 * the page.
 */
#include "widgets/helpwindow.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Quillory Help"));
    setModal(false);
    browser = new QTextBrowser;
    browser->setObjectName(QStringLiteral("helpBrowser"));
    // Anchors within the page move in it; web and mail links go to the desktop.
    browser->setOpenExternalLinks(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(browser);
    layout->addWidget(buttons);
    resize(640, 600);
}

bool HelpWindow::showPage(const QString &path)
{
    // An unreadable path, or a page that loads as an empty document, returns false without showing
    // the window.
    if (!QFileInfo(path).isReadable())
        return false;
    browser->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
    if (browser->document()->isEmpty())
        return false;
    const QString title = browser->documentTitle();
    // A page with no title keeps the window's previous title.
    if (!title.isEmpty())
        setWindowTitle(title);
    show();
    raise();
    activateWindow();
    return true;
}
