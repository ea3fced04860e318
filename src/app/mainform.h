#pragma once

#include "app/notesappearance.h"
#include "app/windowbehaviour.h"
#include "app/windowplacement.h"
#include "editing/editorcommands.h"
#include "editing/finddialog.h"
#include "editing/linkcommands.h"
#include "editing/notefinder.h"
#include "editing/notefonts.h"
#include "editing/recyclingcommands.h"
#include "platform/colors.h"
#include "settings/settingshost.h"
#include "settings/settingsstore.h"
#include "storage/datapaths.h"
#include "storage/notestore.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class ExportDialog;
class OneShotTimer;
class RichEditNotePane;
class PaneKeyFilter;
class QAction;
class QKeyEvent;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class SingleInstance;
class SpellingMenu;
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
            *Paste1 = nullptr, *pasteplain = nullptr, *SelectAll1 = nullptr, *saveselas = nullptr,
            *fontchange = nullptr, *usedeffont = nullptr, *options = nullptr, *backupitem = nullptr, *help = nullptr,
            *about = nullptr, *Close3 = nullptr;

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
    bool oktoquit() { return noteStore->saveBeforeQuitting(); }
    // Closing asked for by the user: a note that cannot be written offers the ways out.
    bool mayClose();
    void Close2Click();
    void OPen2Click();
    void FormDestroy();
    void SetWordwrap() override { m_appearance->setWordWrap(Settings.WordWrap); }

    // Place and size of the window including the window manager's frame.
    void setOuterGeometry(int left, int top, int width, int height)
    {
        m_placement->setOuterGeometry(left, top, width, height);
    }

    // ---- settings ----
    void readregistry();
    void writeregistry();
    void settodefaults() override { m_appearance->setToDefaults(); }
    TColor noteColor() const override { return m_appearance->noteColor(); }
    void setNoteColor(TColor color) override { m_appearance->setNoteColor(color); }
    TColor splitterColor() const override { return m_appearance->splitterColor(); }
    void setSplitterColor(TColor color) override { m_appearance->setSplitterColor(color); }

    // ---- storage: the note files' life is the note store's ----
    NoteStore *noteStore = nullptr;
    OneShotTimer *Timer = nullptr; // autosave: the note store's 5-s quiet wait
    void TimerTimer() { noteStore->save(); }
    void setsavepaths() override { datapaths::setsavepaths(Settings.StoreDataInExeFolder); }
    void savefile() { noteStore->save(); }
    void notes1Change() { noteStore->contentChanged(); }
    bool saveFailed() const { return noteStore->saveFailed(); }
    // Takes the single-writer lock of the current data folder (again, after it moved).
    void claimDataFolder();

    // ---- window behaviour: tray, on top, transparency, start minimised ----
    WindowBehaviour *behaviour = nullptr;
    void settransparent() override { behaviour->settransparent(); }
    void setopaque() override { behaviour->setopaque(); }
    void ApplyStayOnTop() { behaviour->ApplyStayOnTop(); }
    void ApplyTraySettings() { behaviour->ApplyTraySettings(); }

    // ---- menu commands (each acts on CurrentPane) ----
    void notes1MouseUp(TRichEdit *pane) { CurrentNote = pane == notes2 ? 2 : 1; }
    void editorpopupPopup();
    // Shift+F10 and the Menu key: the editor menu at the pane's caret.
    void popupEditorMenuAtCaret(TRichEdit &pane);
    void Undo1Click() { onCurrentPane(&TRichEdit::Undo); }
    void Cut1Click();
    void Copy1Click() { onCurrentPane(&TRichEdit::CopyToClipboard); }
    void Paste1Click() { onCurrentPane(&TRichEdit::PasteFromClipboard); }
    void pasteplainClick() { onCurrentPane(&TRichEdit::PasteAsPlainText); }
    void SelectAll1Click() { onCurrentPane(&TRichEdit::SelectAll); }
    void DateAndTime(QAction *sender);
    void savenoteClick();
    void saveselasClick();
    void ClearnoteClick() { onCurrentPane(recyclingcommands::clearNote); }
    void clearrecycleClick() { onCurrentPane(recyclingcommands::clearNoteToRecycled); }
    void deleterecClick() { onCurrentPane(recyclingcommands::deleteSelectionToRecycled); }
    void sendemailClick() { onCurrentPane(linkcommands::sendEmail); }
    void openurlClick() { onCurrentPane(linkcommands::openUrl); }
    void finditemClick() { FindDialog1->Execute(); }
    void replaceitemClick() {}
    void fontchangeClick();
    void usedeffontClick() { onCurrentPane(notefonts::usedeffont); }
    void settingsclick();
    void backupitemClick() { makeBackup(true); }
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
    void FindDialog1Find() { finder->FindDialog1Find(currentPane()); }
    void FindNextInNote(TRichEdit *pane) { finder->FindNextInNote(*pane); }
    void Bold(TRichEdit *pane) { editorcommands::toggleStyle(*pane, fontstyle::Bold); }
    void Italic(TRichEdit *pane) { editorcommands::toggleStyle(*pane, fontstyle::Italic); }
    void Uline(TRichEdit *pane) { editorcommands::toggleStyle(*pane, fontstyle::Underline); }
    // Key handlers of the panes and the window; true when the key is taken.
    bool notes1KeyPress(TRichEdit *pane, QKeyEvent *event);
    bool notes1KeyDown(TRichEdit *pane, QKeyEvent *event);
    void FormKeyDown(QKeyEvent *event);
    // CurrentPane when it is one of the two panes, else none.
    TRichEdit *currentPane() const { return CurrentPane == notes1 || CurrentPane == notes2 ? CurrentPane : nullptr; }
    // ---- files in and out ----
    // Replaces a pane's content with a file (asks, recycles, loads, writes the note file).
    void dropthefile(const QString &fname, TRichEdit *editor);
    ExportDialog *SaveDialog = nullptr; // of both save commands; remembers the filter

    // ---- settings dialog: what it reads and changes on the window (SettingsHost) ----
    bool isTransparencySupported() const override { return behaviour->TransparencySupported; }
    bool notesWordWrap() const override { return m_appearance->wordWrap(); }
    bool followDataFolder(bool carryNotes) override;
    TextAttributes noteFont() const override { return notes1->Font(); }
    void setNoteFont(const TextAttributes &font) override { m_appearance->setNoteFont(font); }
    QRect hostFrameGeometry() const override { return frameGeometry(); }
    QMargins hostFrameMargins() const override { return m_placement->frameMargins(); }
    // The settings dialog while it is open (one at a time).
    Toptionsform *optionsform() const;

    // ---- clearing, recycling and backups ----
    // Day (WholeDayNumber) of this run's last automatic backup; 0 before the first.
    qint64 LastAutoBackupDay = 0;
    // Writes both panes into today's backup pair; announce: tell the user where it went.
    void makeBackup(bool announce) { recyclingcommands::backupNotes(*notes1, *notes2, announce); }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Runs a command on the current pane, when there is one.
    template <typename Command> void onCurrentPane(Command command)
    {
        if (TRichEdit *pane = currentPane())
            std::invoke(command, *pane);
    }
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
    std::unique_ptr<NotesAppearance> m_appearance; // the panes' font, colours and word wrap
    QPointer<QDialog> m_optionsform;               // the settings dialog while it is open

    // ---- files in and out ----
    std::unique_ptr<ExportDialog> m_exportDialog; // owns SaveDialog

    // ---- spelling: the marks in the panes, its part of the note menu ----
    SpellingMenu *m_spelling = nullptr;
};
