#include "app/mainform.h"

#include "app/appicon.h"
#include "editing/datetimetext.h"
#include "editing/editorcommands.h"
#include "editing/export.h"
#include "editing/exportdialog.h"
#include "editing/filedrop.h"
#include "editing/finddialog.h"
#include "editing/links.h"
#include "editing/notefinder.h"
#include "editing/notefonts.h"
#include "editing/panekeyfilter.h"
#include "editing/panekeys.h"
#include "platform/autostart.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/richedit.h"
#include "platform/shell.h"
#include "platform/singleinstance.h"
#include "platform/windowsystem.h"
#include "platform/winversion.h"
#include "settings/options.h"
#include "settings/settingsstore.h"
#include "storage/backups.h"
#include "storage/clock.h"
#include "storage/datapaths.h"
#include "storage/notesrelocation.h"
#include "storage/recycling.h"
#include "widgets/aboutbox.h"
#include "widgets/helpwindow.h"
#include "widgets/messagedialogs.h"
#include "widgets/rounding.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QMimeData>
#include <QMenu>
#include <QScreen>
#include <QSessionManager>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

Tnotesform::Tnotesform(const QStringList &arguments, QWidget *parent)
    : QWidget(parent)
    , m_arguments(arguments)
{
    setObjectName(QStringLiteral("notesform"));
    buildPanes();
    buildMenus();
    buildTray();
    buildEditing();
    buildAbout();
    m_exportDialog = std::make_unique<ExportDialog>(this);
    SaveDialog = m_exportDialog.get();
    Timer = new QTimer(this);
    Timer->setSingleShot(true);
    saveAtLatest = new QTimer(this);
    saveAtLatest->setSingleShot(true);
    saveAtLatest->setInterval(5000);
    timer1 = new QTimer(this);
    timer1->setSingleShot(true);
    timer1->setInterval(4);
    autobackuptimer = new QTimer(this);
    connect(Timer, &QTimer::timeout, this, &Tnotesform::TimerTimer);
    connect(saveAtLatest, &QTimer::timeout, this, &Tnotesform::TimerTimer);
    connect(timer1, &QTimer::timeout, this, &Tnotesform::timer1Timer);
    connect(autobackuptimer, &QTimer::timeout, this, &Tnotesform::autobackuptimerTimer);

    // Construction, in order.
    setOuterGeometry(x(), y(), 500, 600);                  // 1
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);         // 2: sizeable, no maximise button
    autobackuptimer->setInterval(3600000);                 // 3
    autobackuptimer->start();
    replaceitem->setVisible(false);                        // 4
    setAcceptDrops(true);                                  // 5
    ColorKey = 0;                                          // 6
    Settings.StoreDataInExeFolder = false;
    setWindowTitle(QStringLiteral("Quillory"));            // 7
    TransparencySupported = IsokOSfortransparency();       // 8
    notes1->Clear();                                       // 9
    notes2->Clear();
    settodefaults();                                       // 10
    if (QScreen *screen = QGuiApplication::primaryScreen()) { // 11
        const QRect area = screen->geometry();
        setOuterGeometry(area.x() + (area.width() - 500) / 2, area.y() + (area.height() - 600) / 2, 500, 600);
    }
    ActiveNote = 1;                                        // 12
    ActiveCaret = 0;
    readregistry();                                        // 13
    // The note that gets the caret at start is the one the menu's keys act on.
    CurrentNote = ActiveNote == 2 ? 2 : 1;                 // 14
    SetWordwrap();                                         // 15
    if (Settings.OnTop)                                    // 16: before the first show: no flash, no activation
        ApplyStayOnTop();
    Timer->setInterval(5000);                              // 17
    datapaths::StoreExeFolder();                           // 18
    setsavepaths();
    claimDataFolder();
    if (m_secondInstance)
        return;
    if (!datapaths::FolderExists(datapaths::RecycledFolder)) // 19
        datapaths::MakeFolder(datapaths::RecycledFolder);
    loadNotes();                                           // 20
    watchNoteFiles();
    Timer->stop(); // filling the panes is no change to save
    saveAtLatest->stop();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) { // 21
        if (state == Qt::ApplicationActive)
            return; // activation changes nothing
        // A compositing manager may have started or stopped since the last look.
        if (windowOpacityShows(QGuiApplication::platformName()) != TransparencySupported)
            TransparencySupported = IsokOSfortransparency();
        if (Settings.Transparent)
            settransparent();
    });
    StartMinimized = m_arguments.size() > 1 && m_arguments.at(1).toUpper() == QLatin1String("-MINIMIZED"); // 22
    // An activation racing the minimise would bring the window straight back.
    setAttribute(Qt::WA_ShowWithoutActivating, StartMinimized);
    notificationicon->setToolTip(QStringLiteral("Quillory")); // 23

    // The end of the desktop session saves like closing does; a note that could not be
    // written asks the desktop to call the logout off, so the user can still rescue it.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!oktoquit())
            manager.cancel();
    }, Qt::DirectConnection);
}

Tnotesform::~Tnotesform()
{
    FormDestroy();
}

// ---- building -----------------------------------------------------------------------------

void Tnotesform::buildPanes()
{
    notes1 = new TRichEdit;
    notes1->setObjectName(QStringLiteral("notes1"));
    notes2 = new TRichEdit;
    notes2->setObjectName(QStringLiteral("notes2"));
    Splitter1 = new QSplitter(Qt::Vertical);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(6);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(notes1);
    Splitter1->addWidget(notes2);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    for (TRichEdit *pane : {notes1, notes2}) {
        pane->setMinimumHeight(30);
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QTextEdit::textChanged, this, &Tnotesform::notes1Change);
        connect(pane, &TRichEdit::mouseReleased, this, [this, pane] { notes1MouseUp(pane); });
        connect(pane, &QWidget::customContextMenuRequested, this, [this, pane](const QPoint &pos) {
            notes1MouseUp(pane); // the right-click counts as a release, before the menu is prepared
            editorpopup->popup(pane->viewport()->mapToGlobal(pos));
        });
        // Queued: the drop finishes before any question is asked or the pane is replaced.
        connect(pane, &TRichEdit::filesDropped, this, &Tnotesform::HandleDroppedFiles, Qt::QueuedConnection);
    }
    connect(Splitter1, &QSplitter::splitterMoved, this, &Tnotesform::Splitter1Moved);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Splitter1);
    setMinimumSize(100, 60);
    QFont windowFont(QStringLiteral("Segoe UI"));
    windowFont.setPixelSize(15);
    setFont(windowFont);
}

void Tnotesform::buildMenus()
{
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
    OPen2 = item(taskpopupmenu, "OPen2", QStringLiteral("Open \"Quillory\""), &Tnotesform::OPen2Click);
    separator(taskpopupmenu, "N5");
    yoptions = item(taskpopupmenu, "yoptions", QStringLiteral("Settings"), &Tnotesform::settingsclick);
    separator(taskpopupmenu, "N6");
    abt = item(taskpopupmenu, "abt", QStringLiteral("About this program"), &Tnotesform::abtClick);
    separator(taskpopupmenu, "N7");
    Close2 = item(taskpopupmenu, "Close2", QStringLiteral("Close"), &Tnotesform::Close2Click);

    editorpopup = new QMenu(this);
    editorpopup->setObjectName(QStringLiteral("editorpopup"));
    editorpopup->setSeparatorsCollapsible(true);
    connect(editorpopup, &QMenu::aboutToShow, this, &Tnotesform::editorpopupPopup);
    Undo1 = item(editorpopup, "Undo1", QStringLiteral("Undo"), &Tnotesform::Undo1Click);
    separator(editorpopup, "N11");
    Date1 = editorpopup->addMenu(QStringLiteral("Insert"));
    Date1->setObjectName(QStringLiteral("Date1"));
    dateitem = item(Date1, "dateitem", QStringLiteral("Date"), nullptr, QKeySequence(Qt::CTRL | Qt::Key_D));
    timeitem = item(Date1, "timeitem", QStringLiteral("Time"), nullptr, QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(dateitem, &QAction::triggered, this, [this] { DateAndTime(dateitem); });
    connect(timeitem, &QAction::triggered, this, [this] { DateAndTime(timeitem); });
    separator(editorpopup, "N9");
    savenote = item(editorpopup, "savenote", QStringLiteral("Save note as . .  ."), &Tnotesform::savenoteClick);
    separator(editorpopup, "N10");
    Clearnote = item(editorpopup, "Clearnote", QStringLiteral("Clear this note"), &Tnotesform::ClearnoteClick);
    clearrecycle = item(editorpopup, "clearrecycle", QStringLiteral("Clear this note (recycle)"),
                        &Tnotesform::clearrecycleClick);
    separator(editorpopup, "N2");
    sendemail = item(editorpopup, "sendemail", QStringLiteral("Send email"), &Tnotesform::sendemailClick);
    openurl = item(editorpopup, "openurl", QStringLiteral("Open URL"), &Tnotesform::openurlClick);
    separator(editorpopup, "N12");
    finditem = item(editorpopup, "finditem", QStringLiteral("&Find"), &Tnotesform::finditemClick,
                    QKeySequence(Qt::CTRL | Qt::Key_F));
    replaceitem = item(editorpopup, "replaceitem", QStringLiteral("&Replace"), &Tnotesform::replaceitemClick,
                       QKeySequence(Qt::CTRL | Qt::Key_R));
    shelldiv = separator(editorpopup, "shelldiv");
    Cut1 = item(editorpopup, "Cut1", QStringLiteral("Cut"), &Tnotesform::Cut1Click, QKeySequence(Qt::CTRL | Qt::Key_X));
    deleterec = item(editorpopup, "deleterec", QStringLiteral("Delete (recycle)"), &Tnotesform::deleterecClick);
    Copy1 = item(editorpopup, "Copy1", QStringLiteral("Copy"), &Tnotesform::Copy1Click,
                 QKeySequence(Qt::CTRL | Qt::Key_C));
    Paste1 = item(editorpopup, "Paste1", QStringLiteral("Paste"), &Tnotesform::Paste1Click,
                  QKeySequence(Qt::CTRL | Qt::Key_V));
    separator(editorpopup, "N1");
    SelectAll1 = item(editorpopup, "SelectAll1", QStringLiteral("Select All"), &Tnotesform::SelectAll1Click,
                      QKeySequence(Qt::CTRL | Qt::Key_A));
    saveselas = item(editorpopup, "saveselas", QStringLiteral("Save selection as . . ."), &Tnotesform::saveselasClick);
    separator(editorpopup, "N4");
    fontchange = item(editorpopup, "fontchange", QStringLiteral("Font"), &Tnotesform::fontchangeClick);
    usedeffont = item(editorpopup, "usedeffont", QStringLiteral("Use default font"), &Tnotesform::usedeffontClick);
    separator(editorpopup, "aa");
    options = item(editorpopup, "options", QStringLiteral("Settings"), &Tnotesform::settingsclick);
    backupitem = item(editorpopup, "backupitem", QStringLiteral("Create backup of notes"), &Tnotesform::backupitemClick);
    separator(editorpopup, "N8");
    help = item(editorpopup, "help", QStringLiteral("Help with this program"), &Tnotesform::helpClick);
    about = item(editorpopup, "about", QStringLiteral("About this program"), &Tnotesform::abtClick);
    separator(editorpopup, "N3");
    Close3 = item(editorpopup, "Close3", QStringLiteral("Close"), &Tnotesform::Close2Click);
}

void Tnotesform::buildTray()
{
    notificationicon = new QSystemTrayIcon(this);
    notificationicon->setObjectName(QStringLiteral("notificationicon"));
    notificationicon->setIcon(QuilloryIcon());
    notificationicon->setToolTip(QStringLiteral("Quillory"));
    notificationicon->setContextMenu(taskpopupmenu);
    connect(notificationicon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (m_trayMouseEnabled && (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick))
            OPen2Click();
    });
}

TRichEdit *Tnotesform::paneOf(int note) const
{
    return note == 2 ? notes2 : notes1;
}

// ---- geometry -----------------------------------------------------------------------------

void Tnotesform::setOuterGeometry(int left, int top, int width, int height)
{
    m_wantedOuter = QRect(left, top, width, height);
    const QRect frame = frameGeometry();
    const int extraW = isVisible() ? frame.width() - this->width() : 0;
    const int extraH = isVisible() ? frame.height() - this->height() : 0;
    move(left, top);
    resize(qMax(minimumWidth(), width - extraW), qMax(minimumHeight(), height - extraH));
}

void Tnotesform::applyOuterGeometryOnceFramed()
{
    // The window manager's frame is known only some time after the first show; then the
    // outer size and place are applied again so the frame, not the client area, has them.
    auto *poll = new QTimer(this);
    poll->setInterval(20);
    auto attempts = std::make_shared<int>(0);
    connect(poll, &QTimer::timeout, this, [this, poll, attempts] {
        ++*attempts;
        const bool framed = frameGeometry().size() != size();
        if (!framed || !m_wantedOuter.isValid()) {
            if (*attempts > 100)
                poll->deleteLater();
            return;
        }
        if (frameGeometry().size() != m_wantedOuter.size()) {
            setOuterGeometry(m_wantedOuter.x(), m_wantedOuter.y(), m_wantedOuter.width(), m_wantedOuter.height());
            return;
        }
        poll->deleteLater();
    });
    poll->start();
}

void Tnotesform::FormResize()
{
    const int client = height();
    if (client <= 0)
        return;
    const int upper = qMax(notes1->minimumHeight(), roundHalfEven(client * Settings.Divider));
    Splitter1->setSizes({upper, qMax(0, client - upper - Splitter1->handleWidth())});
    Splitter1->handle(1)->update();
}

void Tnotesform::Splitter1Moved()
{
    notes2->update();
    if (height() > 0)
        Settings.Divider = static_cast<double>(notes1->height()) / height();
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
    if (event->spontaneous())
        return;
    if (m_shownOnce) {
        // Back from the tray: the window is the same one the user left, caret and all.
        ApplyTraySettings();
        if (Settings.Transparent)
            settransparent();
        return;
    }
    applyOuterGeometryOnceFramed();
    FormShow();
}

void Tnotesform::FormShow()
{
    ApplyTraySettings(); // 1
    TRichEdit *pane = ActiveNote == 1 ? notes1 : notes2; // 2
    pane->setSelStart(ActiveCaret);
    pane->setFocus();
    if (Settings.Transparent) // 3
        settransparent();
    autobackuptimerTimer();   // 4
    if (!m_shownOnce) {       // 5
        m_shownOnce = true;
        if (StartMinimized)
            timer1->start();
    }
}

void Tnotesform::OPen2Click()
{
    qCDebug(lcQuillory) << "open: hidden" << isHidden() << "state" << windowState();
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
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_minimiseToTray)
        minimiseToTray();
}

// ---- closing --------------------------------------------------------------------------------

bool Tnotesform::oktoquit()
{
    if (notes1->Modified() || notes2->Modified())
        savefile();
    // A note that could not be written keeps the program open, so nothing is lost.
    return !m_saveFailed;
}

void Tnotesform::closeEvent(QCloseEvent *event)
{
    if (m_secondInstance || oktoquit()) {
        event->accept();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    } else {
        event->ignore();
    }
}

void Tnotesform::Close2Click()
{
    if (oktoquit())
        QCoreApplication::quit();
}

void Tnotesform::FormDestroy()
{
    if (m_destroyed || m_secondInstance)
        return;
    m_destroyed = true;
    writeregistry();
}

void Tnotesform::terminate()
{
    if (m_terminating)
        return;
    m_terminating = true;
    oktoquit();
    QCoreApplication::quit();
}

// ---- word wrap and margins ------------------------------------------------------------------

void Tnotesform::SetWordwrap()
{
    for (TRichEdit *pane : {notes1, notes2}) {
        pane->setLineWrapMode(Settings.WordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
        pane->setHorizontalScrollBarPolicy(Settings.WordWrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        pane->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    SetNoteMargins(notes1, 0.2);
    SetNoteMargins(notes2, 0.2);
}

int Tnotesform::CmToPixels(double cm) const
{
    return roundHalfEven(logicalDpiY() * (cm / 2.54));
}

void Tnotesform::SetNoteMargins(TRichEdit *pane, double cm)
{
    pane->setTextMargins(CmToPixels(cm), 2);
}

// ---- settings ---------------------------------------------------------------------------------

void Tnotesform::setNoteColor(TColor color)
{
    m_noteColor = color;
    notes1->setBackgroundColor(colors::toQColor(color));
    notes2->setBackgroundColor(colors::toQColor(color));
}

void Tnotesform::setSplitterColor(TColor color)
{
    m_splitterColor = color;
    // The handle's own palette, not a style sheet: a style sheet on the splitter pins the
    // panes' palettes, so a note colour chosen later would not show.
    QSplitterHandle *handle = Splitter1->handle(1);
    QPalette palette = handle->palette();
    palette.setColor(QPalette::Window, colors::toQColor(color));
    handle->setPalette(palette);
    handle->setAutoFillBackground(true);
    handle->update();
}

void Tnotesform::settodefaults()
{
    const TextAttributes font{QStringLiteral("Arial"), 10, 0, QColor(Qt::black)};
    m_fontColor = colors::clBlack;
    for (TRichEdit *pane : {notes1, notes2}) {
        pane->setPaneFont(font);
        pane->setDefAttributes(font);
        pane->setSelAttributes(pane->DefAttributes());
        pane->setModified(false);
    }
    setNoteColor(colors::clInfoBk);
    setSplitterColor(colors::clBtnFace);
}

void Tnotesform::readregistry()
{
    const RegistryKey key;
    const settingsstore::StoredSettings stored = settingsstore::readStoredSettings(key);
    const auto take = [](bool &setting, std::optional<bool> value) {
        if (value)
            setting = *value;
    };
    take(Settings.OnTop, stored.OnTop);
    take(Settings.IconInTray, stored.IconInTray);
    take(Settings.Transparent, stored.Transparent);
    take(Settings.RunOnWinStartup, stored.RunOnWinStartup);
    take(Settings.StoreDataInExeFolder, stored.StoreDataInExeFolder);
    take(Settings.WordWrap, stored.WordWrap);

    const settingsstore::OuterGeometry &g = stored.geometry;
    if (g.Left || g.Top || g.Width || g.Height) {
        applyStoredGeometry(QRect(g.Left.value_or(m_wantedOuter.x()), g.Top.value_or(m_wantedOuter.y()),
                                  g.Width.value_or(m_wantedOuter.width()), g.Height.value_or(m_wantedOuter.height())));
    }
    if (stored.Transparency)
        Settings.Transparency = *stored.Transparency;
    if (stored.Divider)
        Settings.Divider = *stored.Divider;
    if (stored.font)
        applyFontRecord(*stored.font);
}

void Tnotesform::applyStoredGeometry(const QRect &outer)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QScreen *primary = QGuiApplication::primaryScreen();
    // A stored size below the window's minimum (0, negative) means the minimum.
    const QRect sized(outer.topLeft(), QSize(qMax(outer.width(), minimumWidth()), qMax(outer.height(), minimumHeight())));
    const QRect place = settingsstore::keepOnScreens(sized, screens, primary ? primary->availableGeometry() : QRect());
    setOuterGeometry(place.x(), place.y(), place.width(), place.height());
}

void Tnotesform::applyFontRecord(const NoteFontRecordValues &record)
{
    if (record.FontSize <= 0 || record.FontSize > 1638) {
        qCWarning(lcQuillory) << "stored note font size" << record.FontSize << "ignored; keeping the default font";
        return; // a record that cannot be applied is not applied at all
    }
    NoteFontRecord = record;
    const TextAttributes font{record.FontName, record.FontSize, record.FontStyle, colors::toQColor(record.FontColor)};
    notes1->setPaneFont(font);
    m_fontColor = record.FontColor;
    setSplitterColor(record.SplitterColor);
    if (record.NoteColor != record.FontColor)
        setNoteColor(record.NoteColor);
    notes1->setDefAttributes(font);
    notes1->setSelAttributes(notes1->DefAttributes());
    notes1->setSelection(record.SelStart1, record.SelLength1);
    notes2->setSelection(record.SelStart2, record.SelLength2);
    ColorKey = record.ColorKey;
    ActiveNote = record.ActiveNote;
    ActiveCaret = record.ActiveCaret;
    notes2->setPaneFont(notes1->Font());
    notes2->setDefAttributes(notes1->DefAttributes());
    notes2->setSelAttributes(notes2->DefAttributes());
    for (TRichEdit *pane : {notes1, notes2})
        pane->setModified(false); // how the panes look is no change to their notes
}

void Tnotesform::writeregistry()
{
    NoteFontRecordValues &record = NoteFontRecord;
    const TextAttributes font = notes1->Font();
    record.FontName = font.name;
    record.FontSize = font.size;
    record.FontStyle = font.style;
    // The stored colour keeps a theme colour as such, unless the font's colour was changed
    // to something else since.
    record.FontColor = colors::toQColor(m_fontColor) == font.color || !font.color.isValid()
                           ? m_fontColor
                           : colors::fromQColor(font.color);
    record.NoteColor = m_noteColor;
    record.SplitterColor = m_splitterColor;
    record.SelStart1 = notes1->SelStart();
    record.SelStart2 = notes2->SelStart();
    record.SelLength1 = notes1->SelLength();
    record.SelLength2 = notes2->SelLength();
    record.ColorKey = ColorKey;
    settingsstore::setActiveFrom(record, CurrentNote);

    RegistryKey key;
    settingsstore::writeStoredSettings(key, frameGeometry(), Settings, record);
    QString error;
    if (!key.flush(&error))
        ShowError(QStringLiteral("Cannot save the settings to %1.\r%2").arg(QDir::toNativeSeparators(key.path()), error));
}

// ---- storage ----------------------------------------------------------------------------------

void Tnotesform::setsavepaths()
{
    datapaths::setsavepaths(Settings.StoreDataInExeFolder);
}

void Tnotesform::claimDataFolder()
{
    if (!m_instance) {
        m_instance = new SingleInstance(this);
        connect(m_instance, &SingleInstance::activationRequested, this, &Tnotesform::OPen2Click);
    }
    m_secondInstance = !m_instance->claim(datapaths::DataFolder());
}

void Tnotesform::loadNotes()
{
    for (NoteFile &file : m_noteFiles) {
        TRichEdit *pane = paneOf(file.note());
        QString message;
        const NoteFile::LoadResult result = file.load(*pane, &message);
        pane->setModified(false); // what construction put in the panes is no user change
        if (result == NoteFile::LoadResult::Unreadable) {
            // Told once, after the window is up.
            QTimer::singleShot(0, this, [message] { ShowError(message); });
        }
    }
}

void Tnotesform::notes1Change()
{
    Timer->stop();
    Timer->start();
    // Someone who types without a 5 s pause still has their words on disk every 5 s.
    if (!saveAtLatest->isActive())
        saveAtLatest->start();
}

void Tnotesform::TimerTimer()
{
    Timer->stop();
    saveAtLatest->stop();
    savefile();
}

void Tnotesform::savefile()
{
    m_saveFailed = false;
    QStringList keptAside, keptOriginals;
    for (NoteFile &file : m_noteFiles) {
        TRichEdit *pane = paneOf(file.note());
        if (!pane->Modified())
            continue;
        QString error, aside, original;
        const QStringList dropped = file.droppedContent();
        const bool saved = file.save(*pane, &error, &aside, &original);
        if (!aside.isEmpty())
            keptAside << aside;
        if (!original.isEmpty())
            keptOriginals << QStringLiteral("%1 (%2)").arg(original, dropped.join(QStringLiteral(", ")));
        if (!saved) {
            m_saveFailed = true;
            ShowError(QStringLiteral("Cannot save the note to %1.\r%2").arg(file.path(), error));
            return; // the lower note waits for the next attempt
        }
    }
    if (!keptAside.isEmpty())
        ShowMessage(QStringLiteral("Another program changed a note file while this window had unsaved changes.\r"
                                   "Your version was saved; the other version was kept as:\r%1")
                        .arg(keptAside.join(QLatin1Char('\r'))));
    if (!keptOriginals.isEmpty())
        ShowMessage(QStringLiteral("A note held things this program cannot show, which saving it leaves out.\r"
                                   "The note file as it was is kept as:\r%1")
                        .arg(keptOriginals.join(QLatin1Char('\r'))));
}

void Tnotesform::watchNoteFiles()
{
    // Sync tools replace files by renaming over them (a folder change), editors rewrite them
    // in place (a file change): watch both.
    delete m_noteWatcher;
    m_noteWatcher = new QFileSystemWatcher(this);
    const auto watchAgain = [this] {
        const QString folder = datapaths::DataFolder();
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !m_noteWatcher->directories().contains(folder))
            m_noteWatcher->addPath(folder);
        for (const NoteFile &file : m_noteFiles)
            if (QFileInfo(file.path()).isFile() && !m_noteWatcher->files().contains(file.path()))
                m_noteWatcher->addPath(file.path());
    };
    const auto onChange = [this, watchAgain] {
        for (NoteFile &file : m_noteFiles)
            file.reloadIfChangedElsewhere(*paneOf(file.note()));
        watchAgain();
    };
    connect(m_noteWatcher, &QFileSystemWatcher::directoryChanged, this, onChange);
    connect(m_noteWatcher, &QFileSystemWatcher::fileChanged, this, onChange);
    watchAgain();
}

// ---- window behaviour -------------------------------------------------------------------------

bool Tnotesform::IsokOSfortransparency() const
{
    const bool available = windowOpacityShows(QGuiApplication::platformName());
    if (!available && QGuiApplication::platformName() != QLatin1String("offscreen"))
        qCInfo(lcQuillory).noquote() << "a window's opacity does not show on this desktop ("
                                     << QGuiApplication::platformName()
                                     << (QGuiApplication::platformName() == QLatin1String("xcb")
                                             ? QStringLiteral(", no compositing manager")
                                             : QString())
                                     << "); the window stays opaque";
    return available;
}

void Tnotesform::LayerForm(int amount)
{
    if (!TransparencySupported) {
        if (windowOpacity() < 1.0)
            setWindowOpacity(1.0); // the compositing manager stopped: nothing see-through is left
        return;
    }
    setWindowOpacity((amount & 0xFF) / 255.0);
}

void Tnotesform::settransparent()
{
    LayerForm(settingsstore::alphaForTransparency(Settings.Transparency));
}

void Tnotesform::setopaque()
{
    LayerForm(255);
}

void Tnotesform::timer1Timer()
{
    timer1->stop();
    // A window manager busy taking the new window over ignores or undoes a request to
    // minimise it. It handles requests in order, so once it has given the window its outer
    // size (asked for after the first showing) it is done with it. Without a window manager
    // that never happens: give up waiting after about a second.
    const bool settled = frameGeometry().size() != size() && frameGeometry().size() == m_wantedOuter.size();
    if (!settled && ++m_minimiseAttempts < 250) {
        timer1->start();
        return;
    }
    showMinimized(); // with IconInTray on, changeEvent takes the window on to the tray
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void Tnotesform::ApplyStayOnTop()
{
    if (Settings.OnTop && QGuiApplication::platformName() == QLatin1String("wayland")) {
        static bool told = false;
        if (!told)
            qCInfo(lcQuillory) << "the Wayland compositor decides whether a window stays on top; it may not";
        told = true;
    }
    // On the existing native window: no new window, so no flash, no move, no activation.
    if (QWindow *window = windowHandle())
        window->setFlag(Qt::WindowStaysOnTopHint, Settings.OnTop);
    else
        setWindowFlag(Qt::WindowStaysOnTopHint, Settings.OnTop);
}

void Tnotesform::ApplyTraySettings()
{
    m_minimiseToTray = Settings.IconInTray;
    m_trayMouseEnabled = Settings.IconInTray;
    notificationicon->setContextMenu(Settings.IconInTray ? taskpopupmenu : nullptr);
}

void Tnotesform::minimiseToTray()
{
    // Without a tray host the icon could not be seen: a window hidden then would be lost.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        static bool told = false;
        if (!told)
            qCInfo(lcQuillory) << "no notification area on this desktop; minimising to the task bar instead";
        told = true;
        return;
    }
    qCDebug(lcQuillory) << "to the tray";
    notificationicon->show();
    // Hiding inside the state change confuses some window managers; do it just after.
    QTimer::singleShot(0, this, [this] {
        if (isMinimized())
            hide();
    });
}

// ---- current pane and the editing commands ------------------------------------------------------

void Tnotesform::buildEditing()
{
    FindDialog1 = new TFindDialog(this);
    finder = new NoteFinder(*FindDialog1, this);
    connect(FindDialog1, &TFindDialog::Find, this, &Tnotesform::FindDialog1Find);
    PaneKeyFilter::Handlers handlers;
    handlers.prepareMenu = [this] { editorpopupPopup(); };
    handlers.formKeyDown = [this](QKeyEvent &event) { FormKeyDown(&event); };
    handlers.keyDown = [this](TRichEdit &pane, QKeyEvent &event) { return notes1KeyDown(&pane, &event); };
    handlers.keyPress = [this](TRichEdit &pane, QKeyEvent &event) { return notes1KeyPress(&pane, &event); };
    auto *keys = new PaneKeyFilter(editorpopup, handlers, this);
    keys->watch(notes1);
    keys->watch(notes2);
}

TRichEdit *Tnotesform::currentPane() const
{
    return CurrentPane == notes1 || CurrentPane == notes2 ? CurrentPane : nullptr;
}

void Tnotesform::notes1MouseUp(TRichEdit *pane)
{
    CurrentNote = pane == notes2 ? 2 : 1;
}

void Tnotesform::editorpopupPopup()
{
    CurrentPane = CurrentNote == 2 ? notes2 : notes1;
    const editorcommands::MenuStates states =
        editorcommands::prepareMenu(editorcommands::paneStateOf(*CurrentPane));
    Undo1->setEnabled(states.undoEnabled);
    Clearnote->setEnabled(states.clearEnabled);
    clearrecycle->setEnabled(states.clearEnabled);
    Copy1->setEnabled(states.copyEnabled);
    Cut1->setEnabled(states.copyEnabled);
    sendemail->setVisible(states.sendEmailVisible);
    openurl->setVisible(states.openUrlVisible);
    shelldiv->setVisible(states.shellDividerVisible);
    deleterec->setEnabled(states.copyEnabled);
    SelectAll1->setEnabled(states.selectAllEnabled);
    saveselas->setEnabled(states.saveSelectionEnabled);
    qCDebug(lcQuillory).nospace().noquote() << "editor menu prepared for " << CurrentPane->objectName()
                                  << ": undo=" << states.undoEnabled << " clear=" << states.clearEnabled
                                  << " copy=" << states.copyEnabled << " email=" << states.sendEmailVisible
                                  << " url=" << states.openUrlVisible << " selectall=" << states.selectAllEnabled;
}

void Tnotesform::Undo1Click()
{
    if (TRichEdit *pane = currentPane())
        pane->Undo();
}

void Tnotesform::Cut1Click()
{
    if (TRichEdit *pane = currentPane()) {
        pane->CopyToClipboard();
        pane->ClearSelection();
    }
}

void Tnotesform::Copy1Click()
{
    if (TRichEdit *pane = currentPane())
        pane->CopyToClipboard();
}

void Tnotesform::Paste1Click()
{
    if (TRichEdit *pane = currentPane())
        pane->PasteFromClipboard();
}

void Tnotesform::SelectAll1Click()
{
    if (TRichEdit *pane = currentPane())
        pane->SelectAll();
}

void Tnotesform::DateAndTime(QAction *sender)
{
    TRichEdit *pane = currentPane();
    if (!pane)
        return;
    const auto part = sender == dateitem ? datetimetext::Part::Date : datetimetext::Part::Time;
    pane->setSelText(datetimetext::DateTimeText(part, QDateTime::currentDateTime(), QLocale()));
}

void Tnotesform::sendemailClick()
{
    TRichEdit *pane = currentPane();
    if (!pane)
        return;
    const QString target = links::MailTarget(pane->SelText());
    if (!shell::OpenLink(target))
        ShowMessageBox(QStringLiteral("No e-mail could be started to this address"), target);
}

void Tnotesform::openurlClick()
{
    TRichEdit *pane = currentPane();
    if (!pane)
        return;
    const QString target = links::UrlTarget(pane->SelText());
    if (!shell::OpenLink(target))
        ShowMessageBox(QStringLiteral("This web address could not be opened"), target);
}

void Tnotesform::finditemClick()
{
    FindDialog1->Execute();
}

void Tnotesform::replaceitemClick() {}

void Tnotesform::FindDialog1Find()
{
    finder->FindDialog1Find(currentPane());
}

void Tnotesform::FindNextInNote(TRichEdit *pane)
{
    finder->FindNextInNote(*pane);
}

void Tnotesform::fontchangeClick()
{
    if (TRichEdit *pane = currentPane())
        notefonts::fontchange(*pane, this);
}

void Tnotesform::usedeffontClick()
{
    if (TRichEdit *pane = currentPane())
        notefonts::usedeffont(*pane);
}

void Tnotesform::Bold(TRichEdit *pane)
{
    editorcommands::toggleStyle(*pane, fontstyle::Bold);
}

void Tnotesform::Italic(TRichEdit *pane)
{
    editorcommands::toggleStyle(*pane, fontstyle::Italic);
}

void Tnotesform::Uline(TRichEdit *pane)
{
    editorcommands::toggleStyle(*pane, fontstyle::Underline);
}

bool Tnotesform::notes1KeyPress(TRichEdit *pane, QKeyEvent *event)
{
    switch (panekeys::styleKeyOf(event->key(), event->modifiers())) {
    case panekeys::StyleKey::Bold: Bold(pane); return true;
    case panekeys::StyleKey::Italic: Italic(pane); return true;
    case panekeys::StyleKey::Underline: Uline(pane); return true;
    case panekeys::StyleKey::None: return false;
    }
    return false;
}

bool Tnotesform::notes1KeyDown(TRichEdit *pane, QKeyEvent *event)
{
    switch (panekeys::paneKeyOf(event->key(), event->modifiers())) {
    case panekeys::PaneKey::FindNext:
        if (!finder->LastFindText.isEmpty())
            FindNextInNote(pane);
        return false;
    case panekeys::PaneKey::Bullets:
        editorcommands::toggleBullets(*pane);
        return true; // Alt+letter would otherwise type the letter here
    case panekeys::PaneKey::SizeUp:
        editorcommands::stepFontSize(*pane, +1);
        return true;
    case panekeys::PaneKey::SizeDown:
        editorcommands::stepFontSize(*pane, -1);
        return true;
    case panekeys::PaneKey::Help:
    case panekeys::PaneKey::None: return false;
    }
    return false;
}

void Tnotesform::FormKeyDown(QKeyEvent *event)
{
    if (panekeys::paneKeyOf(event->key(), event->modifiers()) == panekeys::PaneKey::Help)
        helpClick();
}


// ---- clearing, recycling and backups ------------------------------------------------------------

TRichEdit *Tnotesform::recyclingPane() const
{
    return CurrentPane == notes1 || CurrentPane == notes2 ? CurrentPane : nullptr;
}

bool Tnotesform::recycledFolderReady()
{
    const QString folder = datapaths::RecycledFolder;
    if (EnsureRecycledFolder(folder))
        return true;
    ShowMessage(QStringLiteral("Cannot create folder:\r") + folder);
    return false;
}

bool Tnotesform::recycle(const QByteArray &rtf)
{
    const RecycledCopy copy = WriteRecycledCopy(rtf);
    switch (copy.status) {
    case RecycledCopy::Status::Written:
        return true;
    case RecycledCopy::Status::NoFreeName:
        ShowError(QStringLiteral("No free file name is left in the folder:\r") + datapaths::RecycledFolder);
        return false;
    case RecycledCopy::Status::WriteFailed:
        ShowError(QStringLiteral("Cannot save the copy to %1.\r%2").arg(copy.path, copy.error));
        return false;
    }
    return false;
}

void Tnotesform::emptyPane(TRichEdit *pane)
{
    // One undo step: the first Undo brings the whole note back.
    QTextCursor oneStep(pane->document());
    oneStep.beginEditBlock();
    pane->Clear(); // counts as a change: the autosave stores the empty note
    ResetPaneFormatting(*pane);
    oneStep.endEditBlock();
}

void Tnotesform::ClearnoteClick()
{
    TRichEdit *pane = recyclingPane();
    if (!pane || !pane->holdsText())
        return;
    if (!ConfirmYesNo(QStringLiteral("Are you sure you want to clear this note?")))
        return;
    emptyPane(pane);
}

void Tnotesform::clearrecycleClick()
{
    TRichEdit *pane = recyclingPane();
    if (!pane || !recycledFolderReady() || !pane->holdsText())
        return;
    if (!ConfirmYesNo(QStringLiteral("Are you sure you want to clear this note\rto the Recycled Notes folder?")))
        return;
    pane->PlainText = false;
    if (!recycle(pane->toRtf()))
        return; // the note stays as it was
    pane->setModified(false);
    emptyPane(pane);
}

void Tnotesform::deleterecClick()
{
    TRichEdit *pane = recyclingPane();
    if (!pane || !recycledFolderReady() || pane->SelLength() == 0)
        return;
    if (!recycle(StreamSelectionRtf(*pane)))
        return; // the selection stays
    pane->ClearSelection();
}

void Tnotesform::backupitemClick()
{
    makeBackup(true);
}

void Tnotesform::makeBackup(bool announce)
{
    // The panes as they are now, unsaved edits included; their modified flags stay as they are.
    notes1->PlainText = false;
    notes2->PlainText = false;
    const BackupResult result = WriteBackupPair(BackupFolder(), LocalNow().date(), notes1->toRtf(), notes2->toRtf());
    switch (result.status) {
    case BackupResult::Status::FolderFailed:
        ShowMessageBox(QStringLiteral("Cannot create folder"), result.path);
        return;
    case BackupResult::Status::WriteFailed:
        ShowError(QStringLiteral("Cannot save the backup to %1.\r%2").arg(result.path, result.error));
        return;
    case BackupResult::Status::Written:
        if (announce)
            ShowMessageBox(QStringLiteral("Notes backed-up to:"), result.path);
        return;
    }
}

void Tnotesform::autobackuptimerTimer()
{
    const QDateTime now = LocalNow();
    if (!AutoBackupDue(now, LastAutoBackupDay))
        return;
    LastAutoBackupDay = WholeDayNumber(now); // recorded first: a failure is not retried all day
    makeBackup(false);
}


// ---- files in and out ---------------------------------------------------------------------------

void Tnotesform::savenoteClick()
{
    TRichEdit *pane = currentPane();
    if (!pane)
        return;
    const auto choice = SaveDialog->execute(QStringLiteral("Save note as . . ."));
    if (!choice)
        return;
    const QByteArray bytes = exporting::formatForFilter(choice->filterIndex) == exporting::Format::Rtf
                                 ? pane->toRtf()
                                 : exporting::noteTextBytes(pane->Text(), pane->textEncoding());
    QString error;
    if (!exporting::writeExport(choice->path, bytes, &error)) {
        ShowError(exporting::failureText(choice->path, error));
        return;
    }
    // The export is only a copy: the flag clears when the note file itself holds the text.
    if (pane->Modified())
        savefile();
}

void Tnotesform::saveselasClick()
{
    TRichEdit *pane = currentPane();
    if (!pane)
        return;
    // What is saved is taken before the dialog opens.
    const QByteArray rtf = pane->selectionRtf();
    const QByteArray text = exporting::selectionTextBytes(pane->SelText());
    const auto choice = SaveDialog->execute(QStringLiteral("Save selection as . . ."));
    if (!choice)
        return;
    QString error;
    if (exporting::formatForFilter(choice->filterIndex) == exporting::Format::Rtf) {
        if (!exporting::writeExport(choice->path, rtf, &error))
            ShowError(exporting::failureText(choice->path, error));
    } else if (!exporting::writeExport(choice->path, text, &error)) {
        ShowMessage(QStringLiteral("Cannot create file\r") + error);
    }
}

void Tnotesform::HandleDroppedFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QString fname = paths.constFirst(); // further files are ignored
    switch (filedrop::askWhichNote(this)) {
    case 6: dropthefile(fname, notes1); break;
    case 7: dropthefile(fname, notes2); break;
    default: break;
    }
}

void Tnotesform::dropthefile(const QString &fname, TRichEdit *editor)
{
    if (editor != notes1 && editor != notes2)
        return;
    if (!filedrop::replaceNoteWithFile(fname, *editor))
        return;
    // Into the note file at once; a failure is shown and the pane stays modified for the
    // autosave to try again.
    editor->setModified(true);
    savefile();
}

namespace {

QStringList droppedLocalFiles(const QMimeData *data)
{
    QStringList paths;
    if (data && data->hasUrls())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}

} // namespace

void Tnotesform::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedLocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Tnotesform::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppedLocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Tnotesform::dropEvent(QDropEvent *event)
{
    const QStringList paths = droppedLocalFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // The drop finishes before any question is asked.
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
    TransparencySupported = windowOpacityShows(QGuiApplication::platformName()); // offered only where it shows
    {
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
    return qobject_cast<Toptionsform *>(m_optionsform.data());
}

bool Tnotesform::notesWordWrap() const
{
    return notes1->lineWrapMode() != QTextEdit::NoWrap;
}

bool Tnotesform::followDataFolder(bool carryNotes)
{
    claimDataFolder();
    if (m_secondInstance)
        return false;
    if (!carryNotes) {
        watchNoteFiles();
        return true;
    }
    if (!datapaths::FolderExists(datapaths::RecycledFolder))
        datapaths::MakeFolder(datapaths::RecycledFolder);
    QStringList errors;
    const QStringList kept = notesrelocation::KeepNotesAside(QDateTime::currentDateTime(), &errors);
    if (!kept.isEmpty())
        ShowMessageBox(QStringLiteral("The new location already held notes."),
                       QStringLiteral("They were kept as\r%1").arg(kept.join(QStringLiteral("\r"))));
    if (!errors.isEmpty())
        ShowError(QStringLiteral("The notes already in the new location could not be kept aside.\r%1")
                      .arg(errors.join(QStringLiteral("\r"))));
    // The notes follow the setting: both panes are written to the new place at the next save.
    notes1->setModified(true);
    notes2->setModified(true);
    notes1Change();
    watchNoteFiles();
    return true;
}

TextAttributes Tnotesform::noteFont() const
{
    return notes1->Font();
}

void Tnotesform::setNoteFont(const TextAttributes &font)
{
    notes1->setPaneFont(font);
    notes1->setDefAttributes(font);
    notes1->setSelLength(0);
    notes2->setSelLength(0);
    notes2->setPaneFont(notes1->Font());
    notes1->setSelAttributes(notes1->DefAttributes());
    notes2->setDefAttributes(notes1->DefAttributes());
    notes2->setSelAttributes(notes1->SelAttributes());
    notes1->update();
    notes2->update();
}

QMargins Tnotesform::hostFrameMargins() const
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}


// ---- about and help -----------------------------------------------------------------------------

void Tnotesform::buildAbout()
{
    mbAboutDialog1 = new TmbAboutDialog(this);
    mbAboutDialog1->setObjectName(QStringLiteral("mbAboutDialog1"));
    mbAboutDialog1->Title = QStringLiteral("About this program");
    mbAboutDialog1->ProgramName = QStringLiteral("Quillory");
    mbAboutDialog1->ReleaseType = TmbAboutDialog::rtFreeware;
    mbAboutDialog1->FilesLocationText = QStringLiteral("Data files location");
    mbAboutDialog1->AdvertBtnHint = QStringLiteral("Click here to view Ferrowind on the web.");
    mbAboutDialog1->Position = poScreenCenter;
    // Author, copyright and contact address keep the build's settings; data path and advert stay empty.
}

QString Tnotesform::HelpFilePath()
{
    return datapaths::JoinPath(datapaths::ExeFolder, QStringLiteral("quillory help.html"));
}

void Tnotesform::helpClick()
{
    const QString path = HelpFilePath();
    // Pressing F1 and seeing nothing is no answer: a missing page or viewer is said.
    if (!QFileInfo(path).isFile()) {
        qCWarning(lcQuillory) << "help file missing:" << path;
        ShowMessageBox(QStringLiteral("Cannot find the help file"), path);
        return;
    }
    if (shell::OpenLocalDocument(path))
        return;
    // No viewer on this desktop: the page is shown in a window of our own.
    qCInfo(lcQuillory) << "no program opened the help file; showing it in the help window" << path;
    if (!m_helpWindow)
        m_helpWindow = new HelpWindow(this);
    if (!m_helpWindow->showPage(path))
        ShowMessageBox(QStringLiteral("The help file could not be read"), path);
}

void Tnotesform::abtClick()
{
    const QRect outer = frameGeometry();
    mbAboutDialog1->Position = poDesigned;
    mbAboutDialog1->FormLeft = outer.x() + outer.width() / 2;
    mbAboutDialog1->FormTop = outer.y() + 100;
    mbAboutDialog1->VersionString = QStringLiteral("v1.45");
    mbAboutDialog1->execute();
}
