#pragma once

#include <QString>

#include <optional>

class QFileDialog;
class QWidget;

// The save dialog shared by "Save note as" and "Save selection as": it remembers the filter
// the user chose last (either command), starts with an empty file name, appends the default
// extension where the path has no dot, and asks before an existing file is replaced.
class ExportDialog {
public:
    explicit ExportDialog(QWidget *owner);
    ~ExportDialog();
    ExportDialog(const ExportDialog &) = delete;
    ExportDialog &operator=(const ExportDialog &) = delete;

    struct Choice {
        QString path;
        int filterIndex = 1; // 1 RTF, 2 TXT
    };
    // Shows the dialog with this title; nothing when the user cancels the dialog or does not
    // answer Yes to the overwrite question.
    std::optional<Choice> execute(const QString &title);

    int filterIndex() const { return m_filterIndex; }
    QFileDialog *dialog() const { return m_dialog; }

private:
    QFileDialog *m_dialog;
    int m_filterIndex = 1;
};

// "OK to overwrite <path>" with Yes, No and Cancel; true only for Yes.
bool okToOverwrite(const QString &path);
