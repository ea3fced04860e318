#pragma once

#include "platform/colors.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class SettingsHost;
class TColorButton;

// The settings dialog. It edits the Settings values and the main window's looks directly,
// most of them live while it is open; the start-up entry, "Icon in tray" and "Store
// data in same folder as executable" are taken over by OK only. Cancel undoes the live
// changes of the switches and colours; the close box takes neither path.
class Toptionsform : public QDialog {
    Q_OBJECT
public:
    explicit Toptionsform(SettingsHost &host, QWidget *parent = nullptr);
    // The start-up check box: "Run on Windows startup" on Windows, "Start when I log in" elsewhere.
    static QString StartupCaption();

    // ---- controls ----
    QGroupBox *generalgb = nullptr;
    QCheckBox *ontopcb = nullptr;
    QCheckBox *onstartupcb = nullptr;
    QCheckBox *wordwrapcb = nullptr;
    QCheckBox *iconintraycb = nullptr;
    QCheckBox *cbxautobackup = nullptr;
    QGroupBox *transgb = nullptr;
    QCheckBox *transcb = nullptr;
    QSlider *Transtb = nullptr;
    QLabel *visiblelabel = nullptr;
    QLabel *invisiblelabel = nullptr;
    QGroupBox *fontsgb = nullptr;
    QPushButton *fontbutton = nullptr;
    QLabel *backcollabel = nullptr;
    TColorButton *NoteColorButton = nullptr;
    QLabel *bordcollabel = nullptr;
    TColorButton *BorderColorButton = nullptr;
    QPushButton *defaultsbutton = nullptr;
    QGroupBox *datafilesgb = nullptr;
    QCheckBox *storewithexecb = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *recnotesfoldered = nullptr;
    QPushButton *okbutton = nullptr;
    QPushButton *cancelbtn = nullptr;

    // ---- handlers ----
    void okbuttonClick();
    void cancelbtnClick();
    void ontopcbClick();
    void transcbClick();
    void TranstbChange();
    void wordwrapcbClick();
    void fontbuttonClick();
    void defaultsbuttonClick();
    void storewithexecbClick();
    void PickNoteColor();
    void PickBorderColor();

    // Sizes and places are designed at 96 dpi; this is the factor for the screen in use.
    double scale() const { return m_scale; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void fitCaptions();
    void FormCreate();
    void placeNearMainWindow();
    TColorButton *makeSwatch(QLabel *label, TColor color);
    QRect scaled(int left, int top, int width, int height) const;

    SettingsHost &m_host;
    double m_scale = 1.0;

    // Values on entry, for Cancel.
    TColor m_entryNoteColor = 0;
    TColor m_entrySplitterColor = 0;
    bool m_entryOnTop = false;
    bool m_entryRunOnWinStartup = false;
    bool m_entryWordWrap = false;
    bool m_entryTransparent = false;
    bool m_entryStoreDataInExeFolder = false;
};
