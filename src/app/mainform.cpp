/*
 * Tnotesform builds two TRichEdit panes in a vertical splitter, a tray menu and a note menu, then
 * hands placement, appearance, tray behaviour, key handling, spelling and saving to helper objects
 * made in the constructor. The constructor's numbered steps run in a fixed order: settings are
 * read before the current note is chosen, and the data folder is claimed before any note is
 * loaded, so a second instance stops before it touches the notes. CurrentNote decides which pane
 * the note menu acts on. Closing the window and the menus' Close both go through mayClose, and
 * FormDestroy writes the settings at most once.
 */
#include "app/mainform.h"

#include "app/panedivider.h"
#include "app/richeditnotepane.h"
#include "editing/datetimetext.h"
#include "editing/editormenu.h"
#include "editing/exportcommands.h"
#include "editing/exportdialog.h"
#include "editing/filedrop.h"
#include "editing/notekeyboard.h"
#include "editing/panekeycommands.h"
#include "editing/panekeyfilter.h"
#include "editing/panekeys.h"
#include "editing/spellingmenu.h"
#include "editing/unsavedclose.h"
#include "platform/autostart.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/singleinstance.h"
#include "platform/windowsystem.h"
#include "richtext/richedit.h"
#include "settings/options.h"
#include "storage/backups.h"
#include "storage/clock.h"
#include "widgets/aboutbox.h"
#include "widgets/accessiblesplitter.h"
#include "widgets/accessiblewindow.h"
#include "widgets/dialogfocus.h"
#include "widgets/helpopener.h"
#include "widgets/messagedialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSessionManager>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

Tnotesform::Tnotesform(const QStringList &arguments, QWidget *parent)
    : QWidget(parent)
    , m_arguments(arguments)
{
    setObjectName(QStringLiteral("notesform"));
    installAccessibleWindowRole(); // a screen reader meets this widget as the program's window
    installAccessibleSplitters();  // and the upper note before the lower one
    showFocusInDialogs();
    buildPanes();
    buildMenus();
    // The placement comes before the behaviour, whose callback asks it for the wanted outer
    // geometry; the behaviour also takes taskpopupmenu, so buildMenus must have run.
    m_placement = new WindowPlacement(*this);
    m_appearance = std::make_unique<NotesAppearance>(*notes1, *notes2, *Splitter1);
    behaviour = new WindowBehaviour(
        *this, *taskpopupmenu, [this] { OPen2Click(); }, [this] { return m_placement->wantedOuter(); });
    // These point at the behaviour's tray icon and timer, so the form's members and the behaviour
    // use the same objects.
    notificationicon = behaviour->notificationicon;
    timer1 = behaviour->timer1;
    buildEditing();
    buildAbout();
    m_exportDialog = std::make_unique<ExportDialog>(this);
    // SaveDialog is a plain pointer into the dialog owned by m_exportDialog; it stays valid as
    // long as the form does.
    SaveDialog = m_exportDialog.get();
    // Each pane is wrapped for the note store, which takes the upper note first and the lower one
    // second.
    m_notePanes[0] = std::make_unique<RichEditNotePane>(*notes1);
    m_notePanes[1] = std::make_unique<RichEditNotePane>(*notes2);
    noteStore = new NoteStore(*m_notePanes[0], *m_notePanes[1], makeQtOneShotTimer, this);
    // Timer points at the store's quiet timer rather than owning one.
    Timer = &noteStore->quietTimer();
    connect(noteStore, &NoteStore::errorToShow, this, [](const QString &text) { ShowError(text); });
    connect(noteStore, &NoteStore::messageToShow, this, [](const QString &message, const QString &detail) {
        if (detail.isEmpty())
            ShowMessage(message);
        else
            ShowMessageBox(message, detail);
    });
    // The timer only asks once an hour (3,600,000 ms) whether a backup is due;
    // autobackuptimerTimer decides whether one is made.
    autobackuptimer = new QTimer(this);
    connect(autobackuptimer, &QTimer::timeout, this, &Tnotesform::autobackuptimerTimer);

    // Construction, in order.
    setOuterGeometry(x(), y(), 500, 600); // 1
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint); // 2: sizeable, no maximise button
    autobackuptimer->setInterval(3600000);                                    // 3
    autobackuptimer->start();
    replaceitem->setVisible(false); // 4
    setAcceptDrops(true);           // 5
    ColorKey = 0;                   // 6
    Settings.StoreDataInExeFolder = false;
    setWindowTitle(QStringLiteral("Quillory")); // 7
    // 8: the window behaviour knows whether transparency is supported
    notes1->Clear(); // 9
    notes2->Clear();
    settodefaults();                                          // 10
    // Centring example: a 1920 × 1080 screen at 0,0 gives x = (1920 − 500) / 2 = 710 and y = (1080
    // − 600) / 2 = 240.
    if (QScreen *screen = QGuiApplication::primaryScreen()) { // 11
        const QRect area = screen->geometry();
        setOuterGeometry(area.x() + (area.width() - 500) / 2, area.y() + (area.height() - 600) / 2, 500, 600);
    }
    // Defaults that readregistry overwrites only when a stored font record is accepted.
    ActiveNote = 1; // 12
    ActiveCaret = 0;
    readregistry(); // 13
    // The note that gets the caret at start is the one the menu's keys act on.
    CurrentNote = ActiveNote == 2 ? 2 : 1; // 14
    SetWordwrap();                         // 15
    if (Settings.OnTop)                    // 16: before the first show: no flash, no activation
        ApplyStayOnTop();
    // 17: the note store saves 5 s after the last change
    datapaths::StoreExeFolder(); // 18
    setsavepaths();
    // The claim uses the folder just set by setsavepaths, so it must come after it.
    claimDataFolder();
    // A second instance stops here, with no recycle folder made, no notes loaded and no files
    // watched; main then checks isSecondInstance.
    if (m_secondInstance)
        return;
    if (!datapaths::FolderExists(datapaths::RecycledFolder)) // 19
        datapaths::MakeFolder(datapaths::RecycledFolder);
    // load returns one message for each note it could not read; the others are still loaded.
    const QStringList unreadable = noteStore->load(); // 20
    for (const QString &message : unreadable)
        QTimer::singleShot(0, this, [message] { ShowError(message); }); // told once the window is up
    // Watching starts only after loading, so the store's own reads are not taken for outside
    // changes.
    noteStore->watch();
    // 21: the window behaviour makes the window transparent when it is deactivated
    behaviour->setStartArguments(m_arguments); // 22
    // 23: the tray icon is named "Quillory" by the window behaviour

    // The end of the desktop session saves like closing does; a note that could not be
    // written asks the desktop to call the logout off, so the user can still rescue it.
    connect(
        qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager &manager) {
            // The connection is direct because the manager is passed by reference and is valid
            // only during the emission, so cancel must be called inside it.
            if (!oktoquit())
                manager.cancel();
        },
        Qt::DirectConnection);
}

Tnotesform::~Tnotesform()
{
    // FormDestroy is also called from main; its guard makes the settings be written once.
    FormDestroy();
}

// ---- building -----------------------------------------------------------------------------

void Tnotesform::buildPanes()
{
    notes1 = new TRichEdit;
    notes1->setObjectName(QStringLiteral("notes1"));
    notes2 = new TRichEdit;
    notes2->setObjectName(QStringLiteral("notes2"));
    notes1->setAccessibleName(QStringLiteral("Note 1 (upper)"));
    notes2->setAccessibleName(QStringLiteral("Note 2 (lower)"));
    Splitter1 = new QSplitter(Qt::Vertical);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(6);
    // Panes cannot be collapsed, and with the 30-pixel minimum height neither note can be dragged
    // out of sight.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(notes1);
    Splitter1->addWidget(notes2);
    // Extra height from a resize goes to the lower pane; FormResize then places the divider from
    // the stored share anyway.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    for (TRichEdit *pane : {notes1, notes2}) {
        pane->setMinimumHeight(30);
        // A custom menu policy replaces the standard text-edit menu with editorpopup.
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        // Both panes report changes to the same slot, despite its name.
        connect(pane, &QTextEdit::textChanged, this, &Tnotesform::notes1Change);
        connect(pane, &TRichEdit::mouseReleased, this, [this, pane] { notes1MouseUp(pane); });
        connect(pane, &QWidget::customContextMenuRequested, this, [this, pane](const QPoint &pos) {
            // A right-click counts as a release, before the menu is prepared; the Menu key and
            // Shift+F10 leave the current note as it is.
            if (QGuiApplication::mouseButtons() & Qt::RightButton)
                notes1MouseUp(pane);
            // For a scroll area the request's position is in viewport coordinates, hence the
            // mapping through the viewport.
            editorpopup->popup(pane->viewport()->mapToGlobal(pos));
        });
        // Queued: the drop finishes before any question is asked or the pane is replaced.
        connect(pane, &TRichEdit::filesDropped, this, &Tnotesform::HandleDroppedFiles, Qt::QueuedConnection);
        filedrop::takeFileDragsAsCopies(*pane);
    }
    // Each user drag of the divider records the new share in Settings.Divider.
    connect(Splitter1, &QSplitter::splitterMoved, this, &Tnotesform::Splitter1Moved);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Splitter1);
    setMinimumSize(100, 60);
    // One window font, inherited by the panes unless their own appearance sets another.
    QFont windowFont(QStringLiteral("Segoe UI"));
    windowFont.setPixelSize(15);
    setFont(windowFont);
}

void Tnotesform::buildMenus()
{
    // The helper names each action, adds the shortcut only when one is given and connects the slot
    // only when it is not null.
    const auto item = [this](QMenu *menu, const char *name, const QString &caption, void (Tnotesform::*slot)(),
                             const QKeySequence &shortcut = {}) {
        auto *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        if (slot)
            connect(action, &QAction::triggered, this, slot);
        return action;
    };
    const auto separator = [](QMenu *menu, const char *name) {
        QAction *action = menu->addSeparator();
        action->setObjectName(QLatin1String(name));
        return action;
    };

    taskpopupmenu = new QMenu(this);
    taskpopupmenu->setObjectName(QStringLiteral("taskpopupmenu"));
    taskpopupmenu->setAccessibleName(QStringLiteral("Quillory"));
    OPen2 = item(taskpopupmenu, "OPen2", QStringLiteral("Open \"Quillory\""), &Tnotesform::OPen2Click);
    separator(taskpopupmenu, "N5");
    yoptions = item(taskpopupmenu, "yoptions", QStringLiteral("Settings"), &Tnotesform::settingsclick);
    separator(taskpopupmenu, "N6");
    abt = item(taskpopupmenu, "abt", QStringLiteral("About this program"), &Tnotesform::abtClick);
    separator(taskpopupmenu, "N7");
    Close2 = item(taskpopupmenu, "Close2", QStringLiteral("Close"), &Tnotesform::Close2Click);

    editorpopup = new QMenu(this);
    editorpopup->setObjectName(QStringLiteral("editorpopup"));
    editorpopup->setAccessibleName(QStringLiteral("Note menu"));
    // Collapsible separators keep the menu from showing two dividers in a row when
    // prepareEditorMenu hides items between them.
    editorpopup->setSeparatorsCollapsible(true);
    connect(editorpopup, &QMenu::aboutToShow, this, &Tnotesform::editorpopupPopup);
    Undo1 = item(editorpopup, "Undo1", QStringLiteral("Undo"), &Tnotesform::Undo1Click);
    separator(editorpopup, "N11");
    Date1 = editorpopup->addMenu(QStringLiteral("Insert"));
    Date1->setObjectName(QStringLiteral("Date1"));
    // Date and Time pass no slot here and are connected below, because DateAndTime needs to know
    // which action fired.
    dateitem = item(Date1, "dateitem", QStringLiteral("Date"), nullptr, QKeySequence(Qt::CTRL | Qt::Key_D));
    timeitem = item(Date1, "timeitem", QStringLiteral("Time"), nullptr, QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(dateitem, &QAction::triggered, this, [this] { DateAndTime(dateitem); });
    connect(timeitem, &QAction::triggered, this, [this] { DateAndTime(timeitem); });
    separator(editorpopup, "N9");
    savenote = item(editorpopup, "savenote", QStringLiteral("Save note as . .  ."), &Tnotesform::savenoteClick);
    separator(editorpopup, "N10");
    Clearnote = item(editorpopup, "Clearnote", QStringLiteral("Clear this note"), &Tnotesform::ClearnoteClick);
    clearrecycle =
        item(editorpopup, "clearrecycle", QStringLiteral("Clear this note (recycle)"), &Tnotesform::clearrecycleClick);
    separator(editorpopup, "N2");
    sendemail = item(editorpopup, "sendemail", QStringLiteral("Send email"), &Tnotesform::sendemailClick);
    openurl = item(editorpopup, "openurl", QStringLiteral("Open URL"), &Tnotesform::openurlClick);
    separator(editorpopup, "N12");
    finditem = item(editorpopup, "finditem", QStringLiteral("&Find"), &Tnotesform::finditemClick,
                    QKeySequence(Qt::CTRL | Qt::Key_F));
    replaceitem = item(editorpopup, "replaceitem", QStringLiteral("&Replace"), &Tnotesform::replaceitemClick,
                       QKeySequence(Qt::CTRL | Qt::Key_R));
    // Kept in a member because prepareEditorMenu shows or hides it as the shell divider.
    shelldiv = separator(editorpopup, "shelldiv");
    Cut1 = item(editorpopup, "Cut1", QStringLiteral("Cut"), &Tnotesform::Cut1Click, QKeySequence(Qt::CTRL | Qt::Key_X));
    deleterec = item(editorpopup, "deleterec", QStringLiteral("Delete (recycle)"), &Tnotesform::deleterecClick);
    Copy1 =
        item(editorpopup, "Copy1", QStringLiteral("Copy"), &Tnotesform::Copy1Click, QKeySequence(Qt::CTRL | Qt::Key_C));
    Paste1 = item(editorpopup, "Paste1", QStringLiteral("Paste"), &Tnotesform::Paste1Click,
                  QKeySequence(Qt::CTRL | Qt::Key_V));
    pasteplain = item(editorpopup, "pasteplain", QStringLiteral("Paste as plain text"), &Tnotesform::pasteplainClick,
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    separator(editorpopup, "N1");
    SelectAll1 = item(editorpopup, "SelectAll1", QStringLiteral("Select All"), &Tnotesform::SelectAll1Click,
                      QKeySequence(Qt::CTRL | Qt::Key_A));
    saveselas = item(editorpopup, "saveselas", QStringLiteral("Save selection as . . ."), &Tnotesform::saveselasClick);
    separator(editorpopup, "N4");
    fontchange = item(editorpopup, "fontchange", QStringLiteral("Font"), &Tnotesform::fontchangeClick);
    usedeffont = item(editorpopup, "usedeffont", QStringLiteral("Use default font"), &Tnotesform::usedeffontClick);
    separator(editorpopup, "aa");
    // This item and yoptions in the tray menu open the same settings dialog, just as about and abt
    // share the about box.
    options = item(editorpopup, "options", QStringLiteral("Settings"), &Tnotesform::settingsclick);
    backupitem =
        item(editorpopup, "backupitem", QStringLiteral("Create backup of notes"), &Tnotesform::backupitemClick);
    separator(editorpopup, "N8");
    help = item(editorpopup, "help", QStringLiteral("Help with this program"), &Tnotesform::helpClick);
    about = item(editorpopup, "about", QStringLiteral("About this program"), &Tnotesform::abtClick);
    separator(editorpopup, "N3");
    // Close3 runs the same slot as the tray's Close2.
    Close3 = item(editorpopup, "Close3", QStringLiteral("Close"), &Tnotesform::Close2Click);

    m_spelling = new SpellingMenu(*editorpopup, options, {notes1, notes2}, this);
    // A change in the spelling menu is written to the settings at once, not only at exit.
    connect(m_spelling, &SpellingMenu::settingsChanged, this, &Tnotesform::writeregistry);
}

// ---- geometry -----------------------------------------------------------------------------

void Tnotesform::FormResize()
{
    // The divider is set from the stored share of the window height, so a resize keeps the
    // proportion between the notes.
    panedivider::place(*Splitter1, height(), Settings.Divider);
}

void Tnotesform::Splitter1Moved()
{
    // The lower pane is repainted after the divider moves.
    notes2->update();
    // The height check keeps a window with no height from recording a share.
    if (height() > 0)
        Settings.Divider = panedivider::share(*Splitter1, height());
}

void Tnotesform::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

// ---- showing --------------------------------------------------------------------------------

void Tnotesform::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shows that come from the window system are ignored; only show() calls made by the program go
    // on.
    if (event->spontaneous())
        return;
    // Later showings leave the caret alone and only reapply tray settings, transparency and the
    // backup check.
    if (m_shownOnce) {
        // Back from the tray: the window is the same one the user left, caret and all.
        ApplyTraySettings();
        if (Settings.Transparent)
            settransparent();
        autobackuptimerTimer(); // the monthly backup is due on every showing
        return;
    }
    // The first showing places the frame once and then runs FormShow.
    m_placement->applyOnceFramed();
    FormShow();
}

void Tnotesform::FormShow()
{
    ApplyTraySettings();                                 // 1
    // The caret goes back to ActiveCaret in the note that was active when the settings were
    // written.
    TRichEdit *pane = ActiveNote == 1 ? notes1 : notes2; // 2
    pane->setSelStart(ActiveCaret);
    pane->setFocus();
    if (Settings.Transparent) // 3
        settransparent();
    autobackuptimerTimer(); // 4
    if (!m_shownOnce) {     // 5
        m_shownOnce = true;
        // behaviour->firstShown runs only on the first call, guarded by m_shownOnce.
        behaviour->firstShown();
    }
}

void Tnotesform::OPen2Click()
{
    qCDebug(lcQuillory) << "open: hidden" << isHidden() << "state" << windowState();
    // Only a hidden window has its minimised flag cleared first; a visible one goes straight to
    // show, showNormal, raise and activate.
    if (isHidden()) { // back from the tray: leave the minimised state before showing
        prepareNormalShowing(windowHandle());
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    show();
    showNormal();
    raise();
    activateWindow();
}

void Tnotesform::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Every window state change is passed to the behaviour, after the base class has handled it.
    if (event->type() == QEvent::WindowStateChange)
        behaviour->windowStateChanged();
}

// ---- closing --------------------------------------------------------------------------------

void Tnotesform::closeEvent(QCloseEvent *event)
{
    // A second instance closes without saving; otherwise the window closes only when mayClose
    // allows it.
    if (m_secondInstance || mayClose()) {
        event->accept();
        // Quitting is queued so the close event finishes first; quitting on the last window closed
        // is off, so it must be asked for.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    } else {
        event->ignore();
    }
}

void Tnotesform::Close2Click()
{
    // Quits only when mayClose allows it.
    if (mayClose())
        QCoreApplication::quit();
}

bool Tnotesform::mayClose()
{
    QString failure;
    // The short-circuit means the unsaved-close question is asked only when saving failed, and it
    // gets the failure text.
    return noteStore->saveBeforeQuitting(&failure) ||
           unsavedclose::mayClose(*noteStore, *SaveDialog, *notes1, *notes2, failure);
}

void Tnotesform::FormDestroy()
{
    // Guarded so main's call and the destructor's call write the settings once; a second instance
    // writes nothing.
    if (m_destroyed || m_secondInstance)
        return;
    m_destroyed = true;
    writeregistry();
}

void Tnotesform::terminate()
{
    // A repeated request is ignored, so oktoquit runs once.
    if (m_terminating)
        return;
    m_terminating = true;
    oktoquit();
    QCoreApplication::quit();
}

// ---- settings ---------------------------------------------------------------------------------

void Tnotesform::readregistry()
{
    const RegistryKey key;
    const settingsstore::StoredSettings stored = settingsstore::readStoredSettings(key);
    // The stored geometry is applied only when storedOuterGeometry returns one for the wanted
    // outer size.
    if (const auto outer = settingsstore::storedOuterGeometry(stored.geometry, m_placement->wantedOuter()))
        m_placement->applyStored(*outer);
    settingsstore::applyStoredSettings(stored, Settings);
    // The spelling menu follows the stored setting before the window is shown.
    m_spelling->apply(Settings.SpellCheck, Settings.SpellLanguage);
    // The colour key, active note and caret are taken only when the appearance accepts the stored
    // font record; otherwise the constructor's defaults stay.
    if (stored.font && m_appearance->applyFontRecord(*stored.font)) {
        NoteFontRecord = *stored.font;
        ColorKey = stored.font->ColorKey;
        ActiveNote = stored.font->ActiveNote;
        ActiveCaret = stored.font->ActiveCaret;
    }
}

void Tnotesform::writeregistry()
{
    NoteFontRecordValues &record = NoteFontRecord;
    // The record is filled from the panes' current appearance, then the colour key and the current
    // note are added.
    m_appearance->fillFontRecord(record);
    record.ColorKey = ColorKey;
    settingsstore::setActiveFrom(record, CurrentNote);
    // The spelling state is read back from the menu, so the written settings match what the user
    // last chose.
    Settings.SpellCheck = m_spelling->enabled();
    Settings.SpellLanguage = m_spelling->choice();

    RegistryKey key;
    settingsstore::writeStoredSettings(key, frameGeometry(), Settings, record);
    QString error;
    // A failed flush is shown with the settings file's path and the error text; nothing else is
    // retried.
    if (!key.flush(&error))
        ShowError(
            QStringLiteral("Cannot save the settings to %1.\r%2").arg(QDir::toNativeSeparators(key.path()), error));
}

// ---- storage ----------------------------------------------------------------------------------

void Tnotesform::claimDataFolder()
{
    // One SingleInstance is kept for the form's life; followDataFolder uses it again.
    if (!m_instance) {
        m_instance = new SingleInstance(this);
        // A later start that finds this instance brings this window forward through OPen2Click.
        connect(m_instance, &SingleInstance::activationRequested, this, &Tnotesform::OPen2Click);
    }
    const SingleInstance::Claim claim = m_instance->claimFolder(datapaths::DataFolder());
    // Any claim other than Owned makes this a second instance; only Unreachable marks the holder
    // as silent, which main reports as an error.
    m_secondInstance = claim != SingleInstance::Claim::Owned;
    m_holderSilent = claim == SingleInstance::Claim::Unreachable;
}

// ---- current pane and the editing commands ------------------------------------------------------

void Tnotesform::buildEditing()
{
    FindDialog1 = new TFindDialog(this);
    finder = new NoteFinder(*FindDialog1, this);
    connect(FindDialog1, &TFindDialog::Find, this, &Tnotesform::FindDialog1Find);
    PaneKeyFilter::Handlers handlers;
    // The key filter calls the menu's preparation too, so its actions are set for the current pane
    // before keys act on them.
    handlers.prepareMenu = [this] { editorpopupPopup(); };
    handlers.formKeyDown = [this](QKeyEvent &event) { FormKeyDown(&event); };
    handlers.keyDown = [this](TRichEdit &pane, QKeyEvent &event) { return notes1KeyDown(&pane, &event); };
    handlers.keyPress = [this](TRichEdit &pane, QKeyEvent &event) { return notes1KeyPress(&pane, &event); };
    auto *keys = new PaneKeyFilter(editorpopup, handlers, this);
    keys->watch(notes1);
    keys->watch(notes2);
    NoteKeyboard::Handlers keyboard;
    keyboard.noteEntered = [this](TRichEdit &pane) { notes1MouseUp(&pane); }; // F6 chooses a note as a click does
    keyboard.menuRequested = [this](TRichEdit &pane) { popupEditorMenuAtCaret(pane); };
    // The keyboard helper is owned through its Qt parent and needs no member.
    new NoteKeyboard(notes1, notes2, keyboard, this);
}

void Tnotesform::popupEditorMenuAtCaret(TRichEdit &pane)
{
    // Opened from the keyboard: the menu acts on the current note, as its shortcuts do.
    editorpopup->popup(NoteKeyboard::caretMenuPosition(pane));
}

void Tnotesform::editorpopupPopup()
{
    // The pane is chosen afresh from CurrentNote each time, and the menu items are enabled or
    // hidden for it.
    CurrentPane = CurrentNote == 2 ? notes2 : notes1;
    prepareEditorMenu(*CurrentPane, {.undo = Undo1,
                                     .clear = Clearnote,
                                     .clearRecycle = clearrecycle,
                                     .cut = Cut1,
                                     .copy = Copy1,
                                     .deleteRecycle = deleterec,
                                     .sendEmail = sendemail,
                                     .openUrl = openurl,
                                     .shellDivider = shelldiv,
                                     .selectAll = SelectAll1,
                                     .saveSelection = saveselas});
    m_spelling->prepare(*CurrentPane);
}

void Tnotesform::Cut1Click()
{
    onCurrentPane([](TRichEdit &pane) {
        // Cutting is a copy followed by clearing the selection.
        pane.CopyToClipboard();
        pane.ClearSelection();
    });
}

void Tnotesform::DateAndTime(QAction *sender)
{
    // Any sender other than dateitem inserts the time.
    const auto part = sender == dateitem ? datetimetext::Part::Date : datetimetext::Part::Time;
    onCurrentPane([part](TRichEdit &pane) {
        // The inserted text replaces the selection and follows the current locale's format.
        pane.setSelText(datetimetext::DateTimeText(part, QDateTime::currentDateTime(), QLocale()));
    });
}

void Tnotesform::fontchangeClick()
{
    onCurrentPane([this](TRichEdit &pane) { notefonts::fontchange(pane, this); });
}

bool Tnotesform::notes1KeyPress(TRichEdit *pane, QKeyEvent *event)
{
    // Style keys and pane keys go to separate command tables; the bool tells the filter whether
    // the key was used.
    return panekeycommands::runStyleKey(*pane, event->key(), event->modifiers());
}

bool Tnotesform::notes1KeyDown(TRichEdit *pane, QKeyEvent *event)
{
    return panekeycommands::runPaneKey(*pane, event->key(), event->modifiers(), *finder);
}

void Tnotesform::FormKeyDown(QKeyEvent *event)
{
    // Only the Help key is handled at form level.
    if (panekeys::paneKeyOf(event->key(), event->modifiers()) == panekeys::PaneKey::Help)
        helpClick();
}

// ---- clearing, recycling and backups ------------------------------------------------------------

void Tnotesform::autobackuptimerTimer()
{
    const QDateTime now = LocalNow();
    if (!AutoBackupDue(now, LastAutoBackupDay))
        return;
    LastAutoBackupDay = WholeDayNumber(now); // recorded first: a failure is not retried all day
    // The argument false is passed to makeBackup for this timed backup.
    makeBackup(false);
}

// ---- files in and out ---------------------------------------------------------------------------

void Tnotesform::savenoteClick()
{
    // The note file is saved again only when the export reports success; with no current pane
    // nothing happens.
    if (TRichEdit *pane = currentPane(); pane && exportcommands::saveNoteAs(*SaveDialog, *pane))
        savefile();
}

void Tnotesform::saveselasClick()
{
    // With no current pane nothing is exported.
    if (TRichEdit *pane = currentPane())
        exportcommands::saveSelectionAs(*SaveDialog, *pane);
}

void Tnotesform::HandleDroppedFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // Only the first dropped file is used.
    const QString fname = paths.constFirst(); // further files are ignored
    // askWhichNote's answer 6 replaces the upper note and 7 the lower one; any other answer leaves
    // both as they are.
    switch (filedrop::askWhichNote(this)) {
    case 6:
        dropthefile(fname, notes1);
        break;
    case 7:
        dropthefile(fname, notes2);
        break;
    default:
        break;
    }
}

void Tnotesform::dropthefile(const QString &fname, TRichEdit *editor)
{
    // Only the two panes of this window are accepted.
    if (editor != notes1 && editor != notes2)
        return;
    // When the file cannot replace the note, the note is neither marked modified nor saved.
    if (!filedrop::replaceNoteWithFile(fname, *editor))
        return;
    // Into the note file at once; a failure is shown and the pane stays modified for the
    // autosave to try again.
    editor->setModified(true);
    savefile();
}

void Tnotesform::dragEnterEvent(QDragEnterEvent *event)
{
    // Local files are accepted on entering and on each move, so the drop stays allowed while the
    // cursor travels.
    filedrop::acceptLocalFiles(*event);
}

void Tnotesform::dragMoveEvent(QDragMoveEvent *event)
{
    filedrop::acceptLocalFiles(*event);
}

void Tnotesform::dropEvent(QDropEvent *event)
{
    // The drop finishes before any question is asked.
    if (const QStringList paths = filedrop::acceptLocalFiles(*event); !paths.isEmpty())
        QTimer::singleShot(0, this, [this, paths] { HandleDroppedFiles(paths); });
}

// ---- settings dialog ----------------------------------------------------------------------------

void Tnotesform::settingsclick()
{
    if (m_optionsform) { // already open: a second menu click brings it forward
        m_optionsform->raise();
        m_optionsform->activateWindow();
        return;
    }
    // Set before the dialog opens, so it can decide from the platform whether to offer
    // transparency.
    behaviour->TransparencySupported =
        windowOpacityShows(QGuiApplication::platformName()); // offered only where it shows
    {
        // The dialog lives in its own scope, so it is destroyed before the settings are applied
        // below.
        Toptionsform dialog(*this, this);
        m_optionsform = &dialog;
        dialog.exec();
    }
    // Whichever way the dialog closed:
    ApplyStayOnTop();
    ApplyTraySettings();
    autostart::UpdateStartupEntry(Settings.RunOnWinStartup, QCoreApplication::applicationFilePath());
}

Toptionsform *Tnotesform::optionsform() const
{
    // Returns null when no settings dialog is open.
    return qobject_cast<Toptionsform *>(m_optionsform.data());
}

bool Tnotesform::followDataFolder(bool carryNotes)
{
    // The folder left behind stays ours until the new one is; its holder is not asked anything,
    // as a holder that does not answer would freeze the window.
    if (m_instance->claimFolder(datapaths::DataFolder(), SingleInstance::Holder::LeaveAlone) !=
        SingleInstance::Claim::Owned)
        return false;
    // Only after the new folder is owned does the store move, with or without the notes.
    noteStore->followNewLocation(carryNotes);
    return true;
}

// ---- about and help -----------------------------------------------------------------------------

void Tnotesform::buildAbout()
{
    mbAboutDialog1 = new TmbAboutDialog(this);
    mbAboutDialog1->setObjectName(QStringLiteral("mbAboutDialog1"));
    // Only the program name is set here.
    mbAboutDialog1->ProgramName = QStringLiteral("Quillory");
    // Title, freeware, the captions and the centred place are the box's own defaults; author,
    // copyright and contact address keep the build's settings; data path and advert stay empty.
}

QString Tnotesform::HelpFilePath()
{
    // The help page is looked for in the folder of the executable.
    return datapaths::JoinPath(datapaths::ExeFolder, QStringLiteral("quillory help.html"));
}

void Tnotesform::helpClick()
{
    OpenHelpPage(HelpFilePath(), *this);
}

void Tnotesform::abtClick()
{
    const QRect outer = frameGeometry();
    mbAboutDialog1->Position = poDesigned;
    // The box's left value is the frame's horizontal centre and its top is 100 px below the
    // frame's top; a frame at x = 200 with width 500 gives FormLeft = 450.
    mbAboutDialog1->FormLeft = outer.x() + outer.width() / 2;
    mbAboutDialog1->FormTop = outer.y() + 100;
    mbAboutDialog1->VersionString = QStringLiteral("v1.45");
    mbAboutDialog1->execute();
}
