#pragma once

#include <QString>

#include <optional>

class QWidget;

// The save dialog of "Save note as" and "Save selection as": it remembers the filter the
// user chose last (in either command) and the folder saved to last, starts with an empty
// file name, appends the default extension where the path has no dot, and asks before an
// existing file is replaced.
class ExportDialog {
public:
    explicit ExportDialog(QWidget *owner)
        : m_owner(owner)
    {
    }

    struct Choice {
        QString path;
        int filterIndex = 1; // 1 RTF, 2 TXT
    };
    // Shows the dialog with this title; nothing when the user cancels the dialog or does not
    // answer Yes to the overwrite question.
    std::optional<Choice> execute(const QString &title);

    int filterIndex() const { return m_filterIndex; }

private:
    QWidget *m_owner;
    int m_filterIndex = 1;
    QString m_folder;
};

// "OK to overwrite <path>" with Yes, No and Cancel; true only for Yes.
bool okToOverwrite(const QString &path);
