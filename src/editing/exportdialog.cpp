#include "editing/exportdialog.h"

#include "editing/export.h"
#include "mylib/msgdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

ExportDialog::ExportDialog(QWidget *owner)
    : m_dialog(new QFileDialog(owner))
{
    m_dialog->setObjectName(QStringLiteral("SaveDialog"));
    m_dialog->setAcceptMode(QFileDialog::AcceptSave);
    m_dialog->setFileMode(QFileDialog::AnyFile);
    // Our own dialog everywhere, and one overwrite question only: ours, after the extension
    // has been added.
    m_dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
}

ExportDialog::~ExportDialog() = default; // the owner deletes the dialog

std::optional<ExportDialog::Choice> ExportDialog::execute(const QString &title)
{
    const QStringList filters = exporting::qtNameFilters(exporting::SaveFilter);
    m_dialog->setNameFilters(filters);
    m_dialog->selectNameFilter(filters.value(m_filterIndex - 1, filters.value(0)));
    m_dialog->setWindowTitle(title);
    m_dialog->selectFile(QString());
    if (m_dialog->exec() != QDialog::Accepted || m_dialog->selectedFiles().isEmpty())
        return std::nullopt; // a cancelled dialog changes nothing, the filter included
    m_filterIndex = qMax(0, filters.indexOf(m_dialog->selectedNameFilter())) + 1;
    const QString chosen = m_dialog->selectedFiles().constFirst();
    if (chosen.isEmpty())
        return std::nullopt;
    Choice choice{exporting::withDefaultExtension(chosen, m_filterIndex), m_filterIndex};
    if (QFileInfo::exists(choice.path) && !okToOverwrite(choice.path))
        return std::nullopt;
    return choice;
}

bool okToOverwrite(const QString &path)
{
    QWidget *owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                       : QApplication::activeWindow();
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    QStringLiteral("OK to overwrite %1").arg(path),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
    box.setObjectName(QStringLiteral("overwriteQuestion"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}
