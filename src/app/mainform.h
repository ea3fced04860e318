#pragma once

#include "platform/colors.h"
#include "settings/settingshost.h"
#include "storage/notefiles.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class ExportDialog;
class HelpWindow;
class NoteFinder;
class PaneKeyFilter;
class QAction;
class QFileSystemWatcher;
class QKeyEvent;
class QMenu;
class TFindDialog;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class SingleInstance;
class TRichEdit;
class TmbAboutDialog;
struct NoteFontRecordValues;
class QDialog;
class Toptionsform;

// The main window: two note panes, the splitter between them, the timers, the tray icon and
// the two menus. It wires these pieces to the units that do the work.
class Tnotesform : public QWidget, public SettingsHost {
    Q_OBJECT
public:
    explicit Tnotesform(const QStringList &arguments = {}, QWidget *parent = nullptr);
    ~Tnotesform() override;

    // Another running program owns the data folder; this one must not show or write anything.
    bool isSecondInstance() const { return m_secondInstance; }

    // ---- components ----
    TRichEdit *notes1 = nullptr;
    TRichEdit *notes2 = nullptr;
    QSplitter *Splitter1 = nullptr;
    QTimer *Timer = nullptr;           // autosave, 5 s one-shot
    QTimer *saveAtLatest = nullptr;    // autosave while typing goes on: 5 s after the first unsaved change
    QTimer *timer1 = nullptr;          // start minimised, 4 ms
    QTimer *autobackuptimer = nullptr; // monthly backup check, hourly
    QSystemTrayIcon *notificationicon = nullptr;
    QMenu *taskpopupmenu = nullptr;
    QMenu *editorpopup = nullptr;
    QMenu *Date1 = nullptr;
    // tray menu
    QAction *OPen2 = nullptr, *yoptions = nullptr, *abt = nullptr, *Close2 = nullptr;
    // editor menu
    QAction *Undo1 = nullptr, *dateitem = nullptr, *timeitem = nullptr, *savenote = nullptr, *Clearnote = nullptr,
            *clearrecycle = nullptr, *sendemail = nullptr, *openurl = nullptr, *finditem = nullptr,
            *replaceitem = nullptr, *shelldiv = nullptr, *Cut1 = nullptr, *deleterec = nullptr, *Copy1 = nullptr,
            *Paste1 = nullptr, *SelectAll1 = nullptr, *saveselas = nullptr, *fontchange = nullptr,
            *usedeffont = nullptr, *options = nullptr, *backupitem = nullptr, *help = nullptr, *about = nullptr,
            *Close3 = nullptr;

    // ---- runtime values ----
    int ActiveNote = 1;
    int ActiveCaret = 0;
    TColor ColorKey = 0;
    bool TransparencySupported = false;
    bool StartMinimized = false;
    int CurrentNote = 1;
    TRichEdit *CurrentPane = nullptr;

    // ---- lifecycle ----
    void FormShow();
    void FormResize();
    void Splitter1Moved();
    bool oktoquit();
    void Close2Click();
    void OPen2Click();
    void FormDestroy();
    void SetWordwrap();
    int CmToPixels(double cm) const;
    void SetNoteMargins(TRichEdit *pane, double cm);

    // Place and size of the window including the window manager's frame.
    void setOuterGeometry(int left, int top, int width, int height);

    // ---- settings ----
    void readregistry();
    void writeregistry();
    void settodefaults();
    TColor noteColor() const { return m_noteColor; }
    void setNoteColor(TColor color);
    TColor splitterColor() const { return m_splitterColor; }
    void setSplitterColor(TColor color);
    TColor fontColor() const { return m_fontColor; }

    // ---- storage ----
    void setsavepaths();
    void savefile();
    void notes1Change();
    void TimerTimer();
    bool saveFailed() const { return m_saveFailed; }
    // Takes the single-writer lock of the current data folder (again, after it moved).
    void claimDataFolder();
    // Follows changes other programs make to the note files (again, after the folder moved).
    void watchNoteFiles();

    // ---- window behaviour ----
    bool IsokOSfortransparency() const;
    void LayerForm(int amount);
    void settransparent();
    void setopaque();
    void timer1Timer();
    // Applies OnTop to the window without moving, flashing or activating it.
    void ApplyStayOnTop();
    // Applies IconInTray to the tray icon's minimise-to-tray and mouse handling.
    void ApplyTraySettings();

    // ---- menu commands (each acts on CurrentPane) ----
    void notes1MouseUp(TRichEdit *pane);
    void editorpopupPopup();
    void Undo1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void SelectAll1Click();
    void DateAndTime(QAction *sender);
    void savenoteClick();
    void saveselasClick();
    void ClearnoteClick();
    void clearrecycleClick();
    void deleterecClick();
    void sendemailClick();
    void openurlClick();
    void finditemClick();
    void replaceitemClick();
    void fontchangeClick();
    void usedeffontClick();
    void settingsclick();
    void backupitemClick();
    void autobackuptimerTimer();
    void HandleDroppedFiles(const QStringList &paths);

    // ---- about and help ----
    TmbAboutDialog *mbAboutDialog1 = nullptr;
    void helpClick();
    void abtClick();
    // The help page the help command opens: "quillory help.html" beside the executable.
    static QString HelpFilePath();

    // ---- editing: the panes' keys, find and fonts ----
    TFindDialog *FindDialog1 = nullptr;
    NoteFinder *finder = nullptr; // holds LastFindText
    void FindDialog1Find();
    void FindNextInNote(TRichEdit *pane);
    void Bold(TRichEdit *pane);
    void Italic(TRichEdit *pane);
    void Uline(TRichEdit *pane);
    // Key handlers of the panes and the window; true when the key is taken.
    bool notes1KeyPress(TRichEdit *pane, QKeyEvent *event);
    bool notes1KeyDown(TRichEdit *pane, QKeyEvent *event);
    void FormKeyDown(QKeyEvent *event);
    // CurrentPane when it is one of the two panes, else none.
    TRichEdit *currentPane() const;
    // ---- files in and out ----
    // Replaces a pane's content with a file (asks, recycles, loads, writes the note file).
    void dropthefile(const QString &fname, TRichEdit *editor);
    ExportDialog *SaveDialog = nullptr; // of both save commands; remembers the filter

    // ---- settings dialog: what it reads and changes on the window (SettingsHost) ----
    bool isTransparencySupported() const override { return TransparencySupported; }
    bool notesWordWrap() const override;
    bool followDataFolder(bool carryNotes) override;
    TextAttributes noteFont() const override;
    void setNoteFont(const TextAttributes &font) override;
    QRect hostFrameGeometry() const override { return frameGeometry(); }
    QMargins hostFrameMargins() const override;
    // The settings dialog while it is open (one at a time).
    Toptionsform *optionsform() const;

    // ---- clearing, recycling and backups ----
    // Day (WholeDayNumber) of this run's last automatic backup; 0 before the first.
    qint64 LastAutoBackupDay = 0;
    // Writes both panes into today's backup pair; announce: tell the user where it went.
    void makeBackup(bool announce);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildPanes();
    void buildMenus();
    void buildTray();
    void buildEditing();
    void buildAbout();
    void loadNotes();
    void applyOuterGeometryOnceFramed();
    TRichEdit *paneOf(int note) const;
    // Recycling: the pane a command may act on (notes1 or notes2), and the folder check.
    TRichEdit *recyclingPane() const;
    bool recycledFolderReady();
    bool recycle(const QByteArray &rtf); // writes the copy; false (and told) when it failed
    void emptyPane(TRichEdit *pane);
    void terminate();

    QStringList m_arguments;
    NoteFile m_noteFiles[2] = {NoteFile(1), NoteFile(2)};
    SingleInstance *m_instance = nullptr;
    QFileSystemWatcher *m_noteWatcher = nullptr;
    bool m_secondInstance = false;
    bool m_shownOnce = false;
    bool m_saveFailed = false;
    bool m_destroyed = false;
    bool m_terminating = false;
    TColor m_noteColor = colors::clInfoBk;
    TColor m_splitterColor = colors::clBtnFace;
    TColor m_fontColor = colors::clBlack;
    QRect m_wantedOuter; // outer place and size asked for before the frame was known

    // ---- settings store and window behaviour ----
    void applyFontRecord(const NoteFontRecordValues &record);
    void applyStoredGeometry(const QRect &outer);
    void minimiseToTray();
    bool m_minimiseToTray = false;   // IconInTray, as last applied
    bool m_trayMouseEnabled = false; // the icon answers clicks
    int m_minimiseAttempts = 0;      // timer1 waits for the window to be mapped

    QPointer<QDialog> m_optionsform; // the settings dialog while it is open
    HelpWindow *m_helpWindow = nullptr; // the help page where no viewer opens it

    // ---- files in and out ----
    std::unique_ptr<ExportDialog> m_exportDialog; // owns SaveDialog
};
