#include "editing/notefontdialog.h"

#include "widgets/messagedialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct NamedColor {
    const char *name;
    QRgb rgb;
};

// The colours the system's font dialog offers.
constexpr NamedColor namedColors[] = {
    {"Black", 0x000000}, {"Maroon", 0x800000}, {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},  {"Purple", 0x800080}, {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},   {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},  {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF}, {"White", 0xFFFFFF},
};

QIcon swatch(const QColor &color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

bool isSizeList(const QListView *list)
{
    const auto *model = qobject_cast<const QStringListModel *>(list->model());
    if (!model || model->rowCount() == 0)
        return false;
    for (const QString &entry : model->stringList()) {
        bool number = false;
        entry.toInt(&number);
        if (!number)
            return false;
    }
    return true;
}

} // namespace

NoteFontDialog::NoteFontDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FontDialog1"));
    setWindowTitle(QStringLiteral("Font"));

    // Qt's own font picker, without its buttons, inside this dialog.
    fontPicker = new QFontDialog(this);
    fontPicker->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fontPicker->setWindowFlags(Qt::Widget);
    fontPicker->setSizeGripEnabled(false);
    fontPicker->installEventFilter(this);
    // The picker closes itself on Enter in its lists: that is this dialog's OK (or Cancel),
    // and the picker stays in it.
    connect(fontPicker, &QDialog::finished, this, [this](int result) {
        fontPicker->show();
        if (result == QDialog::Accepted)
            accept();
        else
            reject();
    });
    // Another family keeps the style the text has, as far as the family has it: the picker
    // on its own would take any entry when the names differ ("Book" where it looked for
    // "Normal"), often an italic one.
    connect(fontPicker, &QFontDialog::currentFontChanged, this, [this](const QFont &font) {
        if (font.family() == m_pickerFamily) {
            m_pickerBold = font.bold();
            m_pickerItalic = font.italic();
            return;
        }
        m_pickerFamily = font.family();
        if (font.bold() == m_pickerBold && font.italic() == m_pickerItalic)
            return;
        QTimer::singleShot(0, this, [this, family = font.family()] {
            const QString style = styleEntryFor(family, m_pickerBold, m_pickerItalic);
            const QFont now = fontPicker->currentFont();
            if (style.isEmpty() || now.family() != family)
                return;
            QFont kept(family);
            kept.setStyleName(style);
            kept.setPointSize(now.pointSize());
            kept.setUnderline(now.underline());
            kept.setStrikeOut(now.strikeOut());
            fontPicker->setCurrentFont(kept);
        });
    });

    colorBox = new QComboBox;
    colorBox->setObjectName(QStringLiteral("colorBox"));
    for (const NamedColor &named : namedColors)
        colorBox->addItem(swatch(QColor(named.rgb)), QLatin1String(named.name), QColor(named.rgb));

    auto *colorLabel = new QLabel(QStringLiteral("&Color:"));
    colorLabel->setBuddy(colorBox);
    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(colorBox);
    colorRow->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fontPicker);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);

    // Only sizes within the limits can be typed or picked.
    for (QLineEdit *edit : fontPicker->findChildren<QLineEdit *>())
        if (qobject_cast<const QIntValidator *>(edit->validator()))
            edit->setValidator(new QIntValidator(smallestSize, largestSize, edit));
    for (QListView *list : fontPicker->findChildren<QListView *>()) {
        if (!isSizeList(list))
            continue;
        m_sizeList = list;
        // The picker refills its size list whenever the family or style changes, and then
        // picks a row by its place in its own list: ours replaces it only after that.
        connect(list->model(), &QAbstractItemModel::modelReset, this, &NoteFontDialog::limitSizeList,
                Qt::QueuedConnection);
        limitSizeList();
    }
}

QString NoteFontDialog::sizeLimitMessage()
{
    return QStringLiteral("Size must be between %1 and %2 points.").arg(smallestSize).arg(largestSize);
}

void NoteFontDialog::limitSizeList()
{
    // The sizes the notes allow, every one of them, whatever the font's own list holds.
    auto *model = qobject_cast<QStringListModel *>(m_sizeList->model());
    QStringList allowed;
    for (int size = smallestSize; size <= largestSize; ++size)
        allowed << QString::number(size);
    if (model->stringList() == allowed)
        return;
    model->setStringList(allowed); // resets the model: this runs once more and stops above
    for (auto *edit : fontPicker->findChildren<QLineEdit *>()) {
        if (!qobject_cast<const QIntValidator *>(edit->validator()))
            continue;
        const int row = allowed.indexOf(edit->text());
        if (row >= 0) {
            const QSignalBlocker quiet(m_sizeList->selectionModel());
            m_sizeList->setCurrentIndex(model->index(row));
        }
    }
}

void NoteFontDialog::selectColor(const QColor &color)
{
    const QColor wanted = color.isValid() ? color : QColor(Qt::black);
    int index = colorBox->findData(wanted);
    if (index < 0) {
        // A colour of the note's own that the list does not name.
        const int custom = colorBox->findText(QStringLiteral("Custom"));
        if (custom >= 0)
            colorBox->removeItem(custom);
        colorBox->addItem(swatch(wanted), QStringLiteral("Custom"), wanted);
        index = colorBox->count() - 1;
    }
    colorBox->setCurrentIndex(index);
}

void NoteFontDialog::setAttributes(const TextAttributes &attributes)
{
    QFont font(attributes.name);
    font.setPointSize(attributes.size);
    font.setBold(attributes.style & fontstyle::Bold);
    font.setItalic(attributes.style & fontstyle::Italic);
    font.setUnderline(attributes.style & fontstyle::Underline);
    font.setStrikeOut(attributes.style & fontstyle::StrikeOut);
    fontPicker->setCurrentFont(font);
    // The picker names styles as the font does ("Book", "Oblique", ...) and falls back on
    // any entry for a style it cannot name: start from the entry that is the text's style.
    const QString shownFamily = fontPicker->currentFont().family();
    const QString style = styleEntryFor(shownFamily, font.bold(), font.italic());
    if (!style.isEmpty()) {
        QFont exact(shownFamily);
        exact.setStyleName(style);
        exact.setPointSize(attributes.size);
        exact.setUnderline(font.underline());
        exact.setStrikeOut(font.strikeOut());
        fontPicker->setCurrentFont(exact);
    }
    m_given = attributes;
    m_shown = fontPicker->currentFont();
    m_pickerFamily = m_shown.family();
    m_pickerBold = font.bold();
    m_pickerItalic = font.italic();
    selectColor(attributes.color);
    m_shownColor = colorBox->currentIndex();
}

QString NoteFontDialog::styleEntryFor(const QString &family, bool bold, bool italic)
{
    QString best;
    for (const QString &style : QFontDatabase::styles(family)) {
        if (QFontDatabase::bold(family, style) != bold || QFontDatabase::italic(family, style) != italic)
            continue;
        // Of several (Book and Condensed, say), the plainest: the shortest name.
        if (best.isEmpty() || style.size() < best.size())
            best = style;
    }
    return best;
}

TextAttributes NoteFontDialog::attributes() const
{
    // Only what the user changed changes: a style the picker cannot show for this family
    // (bold where the list has no "Bold") is kept as the text had it.
    const QFont font = fontPicker->currentFont();
    const auto changed = [&](auto now, auto before) { return now != before; };
    TextAttributes chosen = m_given;
    if (changed(font.family(), m_shown.family()))
        chosen.name = font.family();
    if (changed(font.pointSize(), m_shown.pointSize()))
        chosen.size = font.pointSize();
    const unsigned char now = fontStyleOf(font);
    const unsigned char before = fontStyleOf(m_shown);
    for (unsigned char bit : {fontstyle::Bold, fontstyle::Italic, fontstyle::Underline, fontstyle::StrikeOut})
        if ((now & bit) != (before & bit))
            chosen.style = (chosen.style & ~bit) | (now & bit);
    if (colorBox->currentIndex() != m_shownColor)
        chosen.color = colorBox->currentData().value<QColor>();
    return chosen;
}

bool NoteFontDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Esc and Enter in the picker would close only the picker, leaving an empty dialog: they
    // cancel or confirm this dialog instead.
    if (watched == fontPicker && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Cancel)) {
            reject();
            return true;
        }
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                accept();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void NoteFontDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        const int size = fontPicker->currentFont().pointSize();
        if (size < smallestSize || size > largestSize) {
            ShowMessageBox(sizeLimitMessage());
            return; // the dialog stays open
        }
    }
    QDialog::done(result);
}
