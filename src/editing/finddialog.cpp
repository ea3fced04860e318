/*
 * Builds the modeless find dialog: a labelled find field, a Match case box, and a column with Find
 * Next and Cancel at the right, at a fixed size. Find Next is the default button, enabled only
 * while the field holds text, and its click emits Find. Cancel only closes the dialog, so the
 * field and the box keep their values for the next Execute.
 */
#include "editing/finddialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFindDialog::TFindDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FindDialog1"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);

    findEdit = new QLineEdit;
    findEdit->setObjectName(QStringLiteral("findEdit"));
    auto *findLabel = new QLabel(QStringLiteral("Fi&nd what:"));
    findLabel->setBuddy(findEdit);
    matchCaseBox = new QCheckBox(QStringLiteral("Match &case"));
    matchCaseBox->setObjectName(QStringLiteral("matchCaseBox"));
    findNextButton = new QPushButton(QStringLiteral("&Find Next"));
    findNextButton->setObjectName(QStringLiteral("findNextButton"));
    findNextButton->setDefault(true);
    // Disabled at first because the field starts empty; the textChanged connection below enables
    // it.
    findNextButton->setEnabled(false);
    cancelButton = new QPushButton(QStringLiteral("Cancel"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(findLabel, 0, 0);
    layout->addWidget(findEdit, 0, 1);
    layout->addWidget(matchCaseBox, 1, 0, 1, 2);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(findNextButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    // The button column spans all three rows, and the empty third row takes the stretch, so the
    // buttons stay at the top.
    layout->addLayout(buttons, 0, 2, 3, 1);
    layout->setRowStretch(2, 1);
    // The dialog always takes its layout's size; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // As with the system's find dialog, there is nothing to find without a text.
    connect(findEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { findNextButton->setEnabled(!text.isEmpty()); });
    connect(findNextButton, &QPushButton::clicked, this, &TFindDialog::Find);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::close);
    // Set after the widgets exist, so the field is 60 pixels wider than its own size hint.
    findEdit->setMinimumWidth(findEdit->sizeHint().width() + 60);
}

QString TFindDialog::FindText() const
{
    return findEdit->text();
}

void TFindDialog::setFindText(const QString &text)
{
    findEdit->setText(text);
}

bool TFindDialog::MatchCase() const
{
    return matchCaseBox->isChecked();
}

void TFindDialog::setMatchCase(bool matchCase)
{
    matchCaseBox->setChecked(matchCase);
}

void TFindDialog::Execute()
{
    // Taken before show(): only a fresh opening moves the focus to the field and selects its text;
    // calling Execute on an open dialog leaves the caret and selection as they were.
    const bool opening = !isVisible();
    show();
    raise();
    activateWindow();
    if (opening) {
        findEdit->setFocus();
        findEdit->selectAll();
    }
}
