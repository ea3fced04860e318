/*
 * A settings dialog that edits the global Settings and the notes through a SettingsHost. The
 * constructor scales every designed position by logical DPI / 96 and builds the controls.
 * FormCreate then loads the stored values and records them as the entry state. Colours, font, word
 * wrap, transparency and on-top are written as the user changes them; startup, data folder and
 * tray icon are committed only in okbuttonClick. cancelbtnClick, also reached by Esc, puts the
 * recorded entry values back.
 */
#include "settings/options.h"

#include "editing/notefontdialog.h"
#include "platform/registry.h"
#include "settings/settingshost.h"
#include "settings/settingsstore.h"
#include "storage/datapaths.h"
#include "widgets/colorbutton.h"
#include "widgets/messagedialogs.h"
#include "widgets/rounding.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

namespace {
// These are designed sizes at 96 DPI; they pass through scaled() before use.
constexpr int clientWidth = 492;
constexpr int clientHeight = 566;
constexpr int swatchSize = 25; // a new button's height; the swatches are square
} // namespace

QString Toptionsform::StartupCaption()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Run on Windows startup");
#else
    return QStringLiteral("Start when I log in"); // the check box names the system the user runs
#endif
}

Toptionsform::Toptionsform(SettingsHost &host, QWidget *parent)
    : QDialog(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("optionsform"));
    // At 144 logical DPI the scale is 1.5, so the 15-pixel font becomes 15 × 1.5 = 22.5, which
    // roundHalfEven makes 22.
    m_scale = logicalDpiY() / 96.0;
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont dialogFont(QStringLiteral("Segoe UI"));
    dialogFont.setPixelSize(roundHalfEven(15 * m_scale));
    setFont(dialogFont);
    // The dialog has a fixed size: 492×566 at 96 DPI, 738×849 at 144 DPI.
    setFixedSize(scaled(0, 0, clientWidth, clientHeight).size());
    // The controls must exist before FormCreate, which fills them from Settings and places the
    // colour swatches beside their labels.
    buildControls();
    FormCreate();
}

QRect Toptionsform::scaled(int left, int top, int width, int height) const
{
    // Each value is rounded on its own, so a right edge taken as left + width can differ by a
    // pixel from a right edge scaled directly.
    return QRect(roundHalfEven(left * m_scale), roundHalfEven(top * m_scale), roundHalfEven(width * m_scale),
                 roundHalfEven(height * m_scale));
}

void Toptionsform::buildControls()
{
    // Created in tab order; places as designed, relative to the group they sit in.
    const auto group = [this](const char *name, const QString &title, const QRect &place) {
        auto *box = new QGroupBox(title, this);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(place);
        return box;
    };
    const auto check = [this](QWidget *parent, const char *name, const QString &caption, const QRect &place) {
        auto *box = new QCheckBox(caption, parent);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(place);
        return box;
    };
    const auto label = [this](QWidget *parent, const char *name, const QString &caption, const QRect &place) {
        auto *text = new QLabel(caption, parent);
        text->setObjectName(QLatin1String(name));
        text->setGeometry(place);
        return text;
    };
    const auto button = [this](QWidget *parent, const char *name, const QString &caption, const QRect &place) {
        auto *push = new QPushButton(caption, parent);
        push->setObjectName(QLatin1String(name));
        push->setGeometry(place);
        return push;
    };

    // A group's place is in dialog coordinates; the places of the controls inside it are in the
    // group's coordinates.
    generalgb = group("generalgb", QStringLiteral("General"), scaled(13, 13, 230, 188));
    ontopcb = check(generalgb, "ontopcb", QStringLiteral("Stay on top"), scaled(24, 29, 97, 17));
    onstartupcb = check(generalgb, "onstartupcb", StartupCaption(), scaled(24, 58, 185, 17));
    wordwrapcb = check(generalgb, "wordwrapcb", QStringLiteral("Wordwrap"), scaled(24, 87, 134, 17));
    iconintraycb = check(generalgb, "iconintraycb", QStringLiteral("Icon in tray"), scaled(24, 116, 134, 17));
    iconintraycb->setToolTip(QStringLiteral("Minimize to an icon in the taskbar tray"));
    cbxautobackup = check(generalgb, "cbxautobackup", QStringLiteral("Auto-backup notes"), scaled(24, 143, 180, 24));
    cbxautobackup->setToolTip(QStringLiteral("Auto-backup notes on 1st of every month"));

    transgb = group("transgb", QStringLiteral("Transparency"), scaled(8, 217, 230, 129));
    transcb = check(transgb, "transcb", QStringLiteral("Transparent form"), scaled(24, 28, 161, 17));
    Transtb = new QSlider(Qt::Horizontal, transgb);
    Transtb->setObjectName(QStringLiteral("Transtb"));
    Transtb->setGeometry(scaled(24, 58, 185, 33));
    // The range is 3 to 20, one step per tick. TranstbChange copies the value into
    // Settings.Transparency once the dialog is visible.
    Transtb->setRange(3, 20);
    Transtb->setPageStep(1);
    Transtb->setTickPosition(QSlider::TicksBelow);
    Transtb->setTickInterval(1);
    // The group's title and the captions under the ends say what the slider does; assistive
    // technology hears it from the slider itself, with its value.
    Transtb->setAccessibleName(QStringLiteral("Transparency"));
    Transtb->setAccessibleDescription(QStringLiteral("Less visible to the left, more visible to the right"));
    visiblelabel = label(transgb, "visiblelabel", QStringLiteral("Less visible"), scaled(32, 90, 73, 20));
    invisiblelabel = label(transgb, "invisiblelabel", QStringLiteral("More visible"), scaled(128, 90, 81, 20));

    fontsgb = group("fontsgb", QStringLiteral("Fonts and colors"), scaled(253, 13, 230, 333));
    fontbutton = button(fontsgb, "fontbutton", QStringLiteral("Set default font"), scaled(29, 31, 169, 25));
    backcollabel = label(fontsgb, "backcollabel", QStringLiteral("Background color:"), scaled(16, 94, 120, 20));
    bordcollabel = label(fontsgb, "bordcollabel", QStringLiteral("Border color:"), scaled(17, 136, 86, 20));
    defaultsbutton =
        button(fontsgb, "defaultsbutton", QStringLiteral("Set to factory defaults"), scaled(29, 213, 169, 25));

    datafilesgb =
        group("datafilesgb", QStringLiteral("Data files and recycled notes location: "), scaled(8, 367, 470, 130));
    storewithexecb = check(datafilesgb, "storewithexecb", QStringLiteral("Store data in same folder as executable"),
                           scaled(24, 34, 393, 17));
    Label3 = label(datafilesgb, "Label3", QStringLiteral("Location:"), scaled(16, 65, 60, 20));
    recnotesfoldered = new QLineEdit(datafilesgb);
    recnotesfoldered->setObjectName(QStringLiteral("recnotesfoldered"));
    recnotesfoldered->setGeometry(scaled(16, 84, 433, 21));
    recnotesfoldered->setReadOnly(true);
    Label3->setBuddy(recnotesfoldered); // names the field for assistive technology
    QFont editFont(QStringLiteral("MS Sans Serif"));
    editFont.setPixelSize(roundHalfEven(11 * m_scale));
    recnotesfoldered->setFont(editFont);

    okbutton = button(this, "okbutton", QStringLiteral("&Ok"), scaled(277, 515, 75, 33));
    // As the default button, Ok is pressed by Enter anywhere in the dialog.
    okbutton->setDefault(true);
    cancelbtn = button(this, "cancelbtn", QStringLiteral("&Cancel"), scaled(382, 515, 75, 33));

    // This runs once all controls exist, since it finds them by type among the dialog's children.
    fitCaptions();

    connect(okbutton, &QPushButton::clicked, this, &Toptionsform::okbuttonClick);
    connect(cancelbtn, &QPushButton::clicked, this, &Toptionsform::cancelbtnClick);
    // Check boxes run their handler whenever their state changes, also when set by the program.
    connect(ontopcb, &QCheckBox::toggled, this, &Toptionsform::ontopcbClick);
    connect(transcb, &QCheckBox::toggled, this, &Toptionsform::transcbClick);
    connect(wordwrapcb, &QCheckBox::toggled, this, &Toptionsform::wordwrapcbClick);
    connect(iconintraycb, &QCheckBox::toggled, this, &Toptionsform::wordwrapcbClick);
    connect(cbxautobackup, &QCheckBox::toggled, this, &Toptionsform::wordwrapcbClick);
    connect(storewithexecb, &QCheckBox::toggled, this, &Toptionsform::storewithexecbClick);
    // Because toggled and valueChanged also fire on FormCreate's setters, the handlers that return
    // while the dialog is hidden keep the loading from reaching the host. transcbClick and
    // ontopcbClick have no such check.
    connect(Transtb, &QSlider::valueChanged, this, &Toptionsform::TranstbChange);
    connect(fontbutton, &QPushButton::clicked, this, &Toptionsform::fontbuttonClick);
    connect(defaultsbutton, &QPushButton::clicked, this, &Toptionsform::defaultsbuttonClick);
}

void Toptionsform::fitCaptions()
{
    // The places are designed for Segoe UI; a wider desktop font would cut captions short.
    // A caption that does not fit widens its control, never beyond its group.
    const auto fit = [this](QWidget *control) {
        // Room is the parent's width less the control's x and a scaled 4-pixel margin. For
        // example, a check box at x 24 in a 230-wide group may grow to 202 at 96 DPI.
        const int room = control->parentWidget()->width() - control->x() - roundHalfEven(4 * m_scale);
        const int wanted = qMin(control->sizeHint().width(), room);
        // Controls only grow: a size hint narrower than the designed width leaves the width as
        // designed.
        if (wanted > control->width())
            control->resize(wanted, control->height());
    };
    // findChildren searches recursively, so the controls inside the groups are reached too.
    for (QCheckBox *box : findChildren<QCheckBox *>())
        fit(box);
    for (QLabel *label : findChildren<QLabel *>())
        fit(label);
}

TColorButton *Toptionsform::makeSwatch(QLabel *label, TColor color)
{
    auto *swatch = new TColorButton(fontsgb);
    const int size = roundHalfEven(swatchSize * m_scale);
    // The swatch sits 20 scaled pixels right of its label and 2 above it, square at the scaled
    // swatchSize.
    swatch->setGeometry(label->x() + label->width() + roundHalfEven(20 * m_scale),
                        label->y() - roundHalfEven(2 * m_scale), size, size);
    swatch->setBackColor(color);
    swatch->setHoverColor(color);
    // Named for assistive technology by its caption and its colour, which it follows.
    swatch->setAccessibleLabel(label->text());
    label->setBuddy(swatch);
    return swatch;
}

void Toptionsform::FormCreate()
{
    setWindowTitle(QStringLiteral("Quillory Settings")); // 1
    Transtb->setValue(Settings.Transparency);            // 2
    transcb->setChecked(Settings.Transparent);           // 3
    // Without a compositing manager the choice cannot show, so it is not offered; it is kept
    // as stored and shows once a compositing manager runs.
    if (!m_host.isTransparencySupported())
        transgb->hide();
    // isHidden is used because nothing is visible before the dialog is shown; it tells only
    // whether hide() was called on the group.
    const bool groupShown = !transgb->isHidden(); // 4
    if (groupShown) {
        // This is set here as well because toggled fires only on a change: with Transparent false
        // the box stays unchecked and transcbClick never runs.
        Transtb->setEnabled(transcb->isChecked());
        visiblelabel->setEnabled(Transtb->isEnabled());
        invisiblelabel->setEnabled(Transtb->isEnabled());
    }
    iconintraycb->setChecked(Settings.IconInTray); // 5
    // The entry colours come from the host, not from Settings, and are recorded before the
    // swatches are made so Cancel can restore them.
    m_entryNoteColor = m_host.noteColor();         // 6
    m_entrySplitterColor = m_host.splitterColor();
    NoteColorButton = makeSwatch(backcollabel, m_entryNoteColor); // 7
    NoteColorButton->setObjectName(QStringLiteral("NoteColorButton"));
    connect(NoteColorButton, &QPushButton::clicked, this, &Toptionsform::PickNoteColor);
    BorderColorButton = makeSwatch(bordcollabel, m_entrySplitterColor); // 8
    BorderColorButton->setObjectName(QStringLiteral("BorderColorButton"));
    // The border swatch takes the note swatch's x, so the two line up although their labels differ
    // in width.
    BorderColorButton->move(NoteColorButton->x(), BorderColorButton->y());
    connect(BorderColorButton, &QPushButton::clicked, this, &Toptionsform::PickBorderColor);
    // The swatches are created after the other controls, so the tab order is set explicitly to put
    // them between the font and defaults buttons.
    setTabOrder(fontbutton, NoteColorButton);
    setTabOrder(NoteColorButton, BorderColorButton);
    setTabOrder(BorderColorButton, defaultsbutton);
    // 9: nothing is pending here; processing events now would let queued commands run
    // inside the dialog's construction.
    ontopcb->setChecked(Settings.OnTop); // 10
    onstartupcb->setChecked(Settings.RunOnWinStartup);
    placeNearMainWindow();    // 11
    if (Settings.Transparent) // 12
        m_host.settransparent();
    storewithexecb->setChecked(Settings.StoreDataInExeFolder); // 13
    // Recorded for Cancel, after the boxes above are set; each value is read from Settings.
    m_entryOnTop = Settings.OnTop;                             // 14
    m_entryRunOnWinStartup = Settings.RunOnWinStartup;
    m_entryWordWrap = Settings.WordWrap;
    m_entryTransparent = Settings.Transparent;
    m_entryStoreDataInExeFolder = Settings.StoreDataInExeFolder;
    // While the dialog is hidden, wordwrapcbClick returns at once, so this only sets the box.
    wordwrapcb->setChecked(Settings.WordWrap); // 15
    // The handler is called directly because toggled fires only on a change: with the box left
    // unchecked, the location field would otherwise stay empty.
    storewithexecbClick();                     // 16
}

void Toptionsform::placeNearMainWindow()
{
    // The dialog opens 50 right of and 70 below the main window's frame, then is pulled back
    // inside the screen so its outer frame ends at the right edge and 20 pixels above the bottom.
    const QRect main = m_host.hostFrameGeometry();
    const QMargins frame = m_host.hostFrameMargins(); // the dialog's frame is taken to be alike
    const int outerWidth = width() + frame.left() + frame.right();
    const int outerHeight = height() + frame.top() + frame.bottom();
    QScreen *screen = QGuiApplication::screenAt(main.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, a 1024×768 area at the origin is assumed.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    int left = main.left() + 50;
    int top = main.top() + 70;
    // area.right() + 1 is the first column past the screen. For example, with a 1920-wide screen
    // at x 0, a main window at 1500 and an outer width of 500: 1550 + 500 > 1920, so left becomes
    // 1420.
    if (left + outerWidth > area.right() + 1)
        left = area.right() + 1 - outerWidth;
    if (top + outerHeight > area.bottom() + 1 - 20)
        top = area.bottom() + 1 - 20 - outerHeight;
    // A main window above or left of the screen must not take the dialog out of reach.
    left = qMax(left, area.left());
    top = qMax(top, area.top());
    move(left, top);
}

void Toptionsform::keyPressEvent(QKeyEvent *event)
{
    // Esc is Cancel, live changes undone as the button does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The key is accepted here so that QDialog's own Esc handling, which would only reject,
        // never sees it.
        event->accept();
        cancelbtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- live handlers ----------------------------------------------------------------------

void Toptionsform::ontopcbClick()
{
    Settings.OnTop = ontopcb->isChecked(); // the window itself follows after the dialog
}

void Toptionsform::wordwrapcbClick()
{
    // FormCreate sets this box before the dialog shows; this check keeps that load from changing
    // the notes.
    if (!isVisible())
        return;
    Settings.WordWrap = wordwrapcb->isChecked();
    // SetWordwrap is called only when the host's notes differ from the new setting.
    if (m_host.notesWordWrap() != Settings.WordWrap)
        m_host.SetWordwrap();
}

void Toptionsform::transcbClick()
{
    Settings.Transparent = transcb->isChecked();
    if (!Settings.Transparent)
        m_host.setopaque();
    // The slider and both of its captions follow the box: they are disabled while transparency is
    // off.
    Transtb->setEnabled(transcb->isChecked());
    visiblelabel->setEnabled(Transtb->isEnabled());
    invisiblelabel->setEnabled(visiblelabel->isEnabled());
    if (Settings.Transparent)
        m_host.settransparent();
}

void Toptionsform::TranstbChange()
{
    // FormCreate's setValue fires this before the dialog shows; returning here keeps that from
    // calling the host.
    if (!isVisible())
        return;
    Settings.Transparency = Transtb->value();
    m_host.settransparent();
}

void Toptionsform::storewithexecbClick()
{
    if (storewithexecb->isChecked()) {
        // Only the read-only field changes here; Settings.StoreDataInExeFolder is written in
        // okbuttonClick.
        recnotesfoldered->setText(datapaths::ExeFolder);
    } else {
        recnotesfoldered->setText(datapaths::FolderPart(datapaths::ResolveDataPath(
            QStringLiteral("quillory"), QStringLiteral("recycled notes"), QStringLiteral("Marrowby"))));
    }
}

void Toptionsform::fontbuttonClick()
{
    // The note font dialog: sizes 4 to 30 only, starting from the upper note's font.
    NoteFontDialog dialog(this);
    dialog.setAttributes(m_host.noteFont());
    // A rejected font dialog leaves the notes' font as it was.
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_host.setNoteFont(dialog.attributes());
}

void Toptionsform::PickNoteColor()
{
    // The picker opens on the host's current colour, which can differ from the entry colour after
    // an earlier pick. A cancelled picker changes nothing.
    QColorDialog dialog(colors::toQColor(m_host.noteColor()), this);
    dialog.setObjectName(QStringLiteral("ColorDialog1"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TColor color = colors::fromQColor(dialog.selectedColor());
    // The colour is applied to the notes at once; Cancel on the settings dialog brings back
    // m_entryNoteColor.
    m_host.setNoteColor(color);
    NoteColorButton->setBackColor(color);
    NoteColorButton->setHoverColor(color);
}

void Toptionsform::PickBorderColor()
{
    QColorDialog dialog(colors::toQColor(m_host.splitterColor()), this);
    dialog.setObjectName(QStringLiteral("ColorDialog1"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TColor color = colors::fromQColor(dialog.selectedColor());
    m_host.setSplitterColor(color);
    BorderColorButton->setBackColor(color);
    BorderColorButton->setHoverColor(color);
}

void Toptionsform::defaultsbuttonClick()
{
    m_host.settodefaults(); // font and colours; the switches stay
    // The swatches are refreshed from the host because settodefaults changed the colours behind
    // them. Cancel still returns the colours to their entry values.
    NoteColorButton->setBackColor(m_host.noteColor());
    NoteColorButton->setHoverColor(m_host.noteColor());
    BorderColorButton->setBackColor(m_host.splitterColor());
    BorderColorButton->setHoverColor(m_host.splitterColor());
}

// ---- closing --------------------------------------------------------------------------------

void Toptionsform::okbuttonClick()
{
    // The old flag and folder are kept so that a move the host refuses can be rolled back.
    const bool storedInExeFolder = Settings.StoreDataInExeFolder;
    const QString folderBefore = datapaths::DataFolder();
    Settings.RunOnWinStartup = onstartupcb->isChecked();
    Settings.Transparent = transcb->isChecked();
    Settings.StoreDataInExeFolder = storewithexecb->isChecked();
    m_host.setsavepaths(); // no note file moves; the panes go to the new place at their next save
    // followDataFolder(true) is asked only when the resolved folder changed. On false, the flag
    // and the save paths are put back to the old place and the user is told why.
    if (datapaths::DataFolder() != folderBefore && !m_host.followDataFolder(true)) {
        // Another running copy writes there: two writers would overwrite each other's notes.
        const QString refused = datapaths::DataFolder();
        Settings.StoreDataInExeFolder = storedInExeFolder;
        m_host.setsavepaths();
        m_host.followDataFolder(false);
        ShowMessageBox(QStringLiteral("Another running Quillory keeps its notes in\r%1").arg(refused),
                       QStringLiteral("The notes stay in\r%1").arg(datapaths::DataFolder()));
    } else if (datapaths::DataFolder() != folderBefore) {
        RegistryKey key;
        QString error;
        // The location is written through the registry key only after the host accepted the new
        // folder. A failure is reported, but the dialog still closes with the new setting in
        // memory.
        if (!settingsstore::writeDataLocation(key, Settings.StoreDataInExeFolder, &error))
            ShowError(
                QStringLiteral("Cannot save the settings to %1.\r%2").arg(QDir::toNativeSeparators(key.path()), error));
    }
    if (Settings.Transparent)
        m_host.settransparent();
    // The tray icon choice is applied only here, never live.
    if (iconintraycb->isChecked() != Settings.IconInTray)
        Settings.IconInTray = iconintraycb->isChecked();
    accept();
}

void Toptionsform::cancelbtnClick()
{
    // Each value is restored only where it differs from its entry value.
    if (m_host.noteColor() != m_entryNoteColor)
        m_host.setNoteColor(m_entryNoteColor);
    if (m_host.splitterColor() != m_entrySplitterColor)
        m_host.setSplitterColor(m_entrySplitterColor);
    // Setting the box back fires ontopcbClick, which writes the entry value to Settings.OnTop.
    if (ontopcb->isChecked() != m_entryOnTop)
        ontopcb->setChecked(m_entryOnTop);
    if (onstartupcb->isChecked() != m_entryRunOnWinStartup)
        onstartupcb->setChecked(m_entryRunOnWinStartup);
    // Word wrap is restored through Settings and the host directly; the check box is left as it
    // is, since the dialog is closing.
    if (Settings.WordWrap != m_entryWordWrap) {
        Settings.WordWrap = m_entryWordWrap;
        m_host.SetWordwrap();
    }
    // Setting the box back fires transcbClick, which puts Settings.Transparent and the host's
    // opacity back.
    if (transcb->isChecked() != m_entryTransparent)
        transcb->setChecked(m_entryTransparent);
    // Setting the box back fires storewithexecbClick, which refreshes the location field; Settings
    // is unchanged, since it is written only on Ok.
    if (storewithexecb->isChecked() != m_entryStoreDataInExeFolder)
        storewithexecb->setChecked(m_entryStoreDataInExeFolder);
    reject();
}
