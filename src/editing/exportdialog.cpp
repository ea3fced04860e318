#include "editing/exportdialog.h"

#include "editing/export.h"
#include "widgets/messagedialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

std::optional<ExportDialog::Choice> ExportDialog::execute(const QString &title)
{
    QFileDialog dialog(m_owner, title);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The same dialog on every desktop, and one overwrite question only: ours, asked after
    // the extension has been added.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    const QStringList filters = exporting::qtNameFilters(exporting::SaveFilter);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(m_filterIndex - 1, filters.value(0)));
    // The folder saved to last; at first the home folder, not wherever the program was started.
    dialog.setDirectory(m_folder.isEmpty() ? QDir::homePath() : m_folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt; // a cancelled dialog changes nothing, the filter included
    m_filterIndex = qMax(0, filters.indexOf(dialog.selectedNameFilter())) + 1;
    m_folder = dialog.directory().absolutePath();
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty())
        return std::nullopt;
    Choice choice{exporting::withDefaultExtension(chosen, m_filterIndex), m_filterIndex};
    if (QFileInfo::exists(choice.path) && !okToOverwrite(choice.path))
        return std::nullopt;
    return choice;
}

bool okToOverwrite(const QString &path)
{
    QWidget *owner =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    QStringLiteral("OK to overwrite %1").arg(path),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
    box.setObjectName(QStringLiteral("overwriteQuestion"));
    box.setTextFormat(Qt::PlainText); // a file named "<b>x.RTF" shows as named
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}
