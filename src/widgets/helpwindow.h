#pragma once

#include <QDialog>

class QTextBrowser;

// The help page in a window of the program's own, for a desktop with no program that opens
// it. The page is self-contained HTML; its links to the web go to the desktop's browser.
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Shows the page at path; false when it cannot be read.
    bool showPage(const QString &path);

    QTextBrowser *browser = nullptr;
};
