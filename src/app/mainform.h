#pragma once

#include "platform/colors.h"
#include "settings/settingshost.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class ExportDialog;
class HelpWindow;
class NoteFinder;
class NoteStore;
class NotesAppearance;
class OneShotTimer;
class WindowPlacement;
class RichEditNotePane;
class PaneKeyFilter;
class QAction;
class QKeyEvent;
class QMenu;
class TFindDialog;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class SingleInstance;
class TRichEdit;
class TmbAboutDialog;
class WindowBehaviour;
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
    // Another program holds the data folder but did not answer the request to show itself.
    bool holderSilent() const { return m_holderSilent; }

    // ---- components ----
    TRichEdit *notes1 = nullptr;
    TRichEdit *notes2 = nullptr;
    QSplitter *Splitter1 = nullptr;
    QTimer *timer1 = nullptr;          // start minimised, 4 ms (of the window behaviour)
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
    TColor noteColor() const override;
    void setNoteColor(TColor color) override;
    TColor splitterColor() const override;
    void setSplitterColor(TColor color) override;

    // ---- storage: the note files' life is the note store's ----
    NoteStore *noteStore = nullptr;
    OneShotTimer *Timer = nullptr; // autosave: the note store's 5-s quiet wait
    void TimerTimer();
    void setsavepaths();
    void savefile();
    void notes1Change();
    bool saveFailed() const;
    // Takes the single-writer lock of the current data folder (again, after it moved).
    void claimDataFolder();

    // ---- window behaviour: tray, on top, transparency, start minimised ----
    WindowBehaviour *behaviour = nullptr;
    void settransparent() override;
    void setopaque() override;
    void ApplyStayOnTop();
    void ApplyTraySettings();

    // ---- menu commands (each acts on CurrentPane) ----
    void notes1MouseUp(TRichEdit *pane);
    void editorpopupPopup();
    // Shift+F10 and the Menu key: the editor menu at the pane's caret.
    void popupEditorMenuAtCaret(TRichEdit &pane);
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
    bool isTransparencySupported() const override;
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
    void buildEditing();
    void buildAbout();
    void terminate();

    QStringList m_arguments;
    std::unique_ptr<RichEditNotePane> m_notePanes[2];
    SingleInstance *m_instance = nullptr;
    bool m_secondInstance = false;
    bool m_holderSilent = false;
    bool m_shownOnce = false;
    bool m_destroyed = false;
    bool m_terminating = false;
    WindowPlacement *m_placement = nullptr;
    std::unique_ptr<NotesAppearance> m_appearance; // the panes' font and colours


    QPointer<QDialog> m_optionsform; // the settings dialog while it is open
    HelpWindow *m_helpWindow = nullptr; // the help page where no viewer opens it

    // ---- files in and out ----
    std::unique_ptr<ExportDialog> m_exportDialog; // owns SaveDialog
};
