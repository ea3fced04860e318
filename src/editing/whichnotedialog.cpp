#include "editing/whichnotedialog.h"

#include <QCommandLinkButton>
#include <QLabel>
#include <QVBoxLayout>

WhichNoteDialog::WhichNoteDialog(QWidget *owner)
    : QDialog(owner)
    , m_note1(new QCommandLinkButton(QStringLiteral("Note 1"), this))
    , m_note2(new QCommandLinkButton(QStringLiteral("Note 2"), this))
{
    setObjectName(QStringLiteral("WhichNoteDialog"));
    setWindowTitle(QStringLiteral("Quillory"));
    // A title and a close box, as a task dialog has; nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *instruction = new QLabel(QStringLiteral("Which note do you want to replace with the dropped file?"), this);
    instruction->setObjectName(QStringLiteral("instruction"));
    // Shown like a main instruction: larger than the buttons' text.
    QFont large = instruction->font();
    large.setPointSizeF(large.pointSizeF() * 1.25);
    instruction->setFont(large);
    instruction->setWordWrap(true);
    // A screen reader announces the question with the dialog, not only its title.
    setAccessibleDescription(instruction->text());
    m_note1->setObjectName(QStringLiteral("note1Button"));
    m_note2->setObjectName(QStringLiteral("note2Button"));
    connect(m_note1, &QAbstractButton::clicked, this, [this] { done(Note1); });
    connect(m_note2, &QAbstractButton::clicked, this, [this] { done(Note2); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    layout->addWidget(instruction);
    layout->addSpacing(4);
    layout->addWidget(m_note1);
    layout->addWidget(m_note2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_note1->setFocus();
}
