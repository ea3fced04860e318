// The settings dialog: its layout, the values it starts from, its live handlers, OK, Cancel
// and the close box; driven with a fake main window, then with the real one.
#include "app/mainform.h"
#include "editing/notefontdialog.h"
#include "richtext/richedit.h"
#include "platform/registry.h"
#include "platform/singleinstance.h"
#include "settings/options.h"
#include "settings/settingshost.h"
#include "settings/settingsstore.h"
#include "storage/datapaths.h"
#include "storage/notestore.h"
#include "support/testhome.h"
#include "widgets/colorbutton.h"
#include "widgets/rounding.h"

#include <QAccessible>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// A main window that records what the dialog asks of it.
class FakeHost : public SettingsHost {
public:
    // Returned by isTransparencySupported; false makes the dialog hide its transparency group.
    bool supported = true;
    // The wrap state the host reports through notesWordWrap, updated only by SetWordwrap.
    bool wrap = true;
    // The window opacity as 0 to 255, set by settransparent and setopaque; 255 means opaque.
    int alpha = 255;
    // Counts SetWordwrap calls, so tests can check that only the word-wrap box applies wrapping
    // while shown.
    int wordwrapCalls = 0;
    // Counts setsavepaths calls; the dialog is expected to make one on OK and none on Cancel or
    // close.
    int savepathCalls = 0;
    // Records the carryNotes argument of each followDataFolder call in order, e.g. {true, false}
    // when a move is refused and then undone.
    QList<bool> follows; // carryNotes of each followDataFolder call
    // The answer followDataFolder gives when notes are to be carried; false acts as if another
    // running copy writes in the new folder.
    bool followResult = true;
    // Counts settodefaults calls from the factory-defaults button.
    int defaultsCalls = 0;
    TColor note = colors::clInfoBk;
    TColor splitter = colors::clBtnFace;
    // The starting note font, equal to the one settodefaults restores, so cancelled font changes
    // can be compared against it.
    TextAttributes font{QStringLiteral("Arial"), 10, 0, QColor(Qt::black)};
    // Outer frame of the main window that the dialog places itself against, with margins from the
    // frame edge to the client area.
    QRect frame{100, 100, 500, 600};
    QMargins margins{1, 20, 1, 1};

    // Maps the level 0..20 onto 0..255 with half-even rounding: level 6 gives 76.5, rounded to 76,
    // which transparencyFollowsTheBoxAndTheBarAtOnce expects.
    void settransparent() override { alpha = roundHalfEven(Settings.Transparency / 20.0 * 255.0); }
    void setopaque() override { alpha = 255; }
    bool isTransparencySupported() const override { return supported; }
    void SetWordwrap() override
    {
        // Counts the call, then copies Settings.WordWrap, which the dialog has already set, into
        // what notesWordWrap reports.
        ++wordwrapCalls;
        wrap = Settings.WordWrap;
    }
    bool notesWordWrap() const override { return wrap; }
    void setsavepaths() override
    {
        ++savepathCalls;
        // Calls the real datapaths::setsavepaths so NotePrefix really changes and tests can check
        // it moved to the executable's folder.
        datapaths::setsavepaths(Settings.StoreDataInExeFolder);
    }
    bool followDataFolder(bool carryNotes) override
    {
        follows << carryNotes;
        // Moving back without carrying notes always succeeds; only carrying notes can fail, and
        // then only when followResult is false.
        return carryNotes ? followResult : true;
    }
    void settodefaults() override
    {
        ++defaultsCalls;
        // Resets font and both colours to the values this host starts with, which the dialog's
        // swatches must then show.
        font = TextAttributes{QStringLiteral("Arial"), 10, 0, QColor(Qt::black)};
        note = colors::clInfoBk;
        splitter = colors::clBtnFace;
    }
    TColor noteColor() const override { return note; }
    void setNoteColor(TColor color) override { note = color; }
    TColor splitterColor() const override { return splitter; }
    void setSplitterColor(TColor color) override { splitter = color; }
    TextAttributes noteFont() const override { return font; }
    void setNoteFont(const TextAttributes &f) override { font = f; }
    QRect hostFrameGeometry() const override { return frame; }
    QMargins hostFrameMargins() const override { return margins; }
};

// Computes the same alpha as settransparent for a given level: 7 gives 89.25, rounded to 89; 15
// gives 191.25, rounded to 191.
int alphaOf(int level)
{
    return roundHalfEven(level / 20.0 * 255.0);
}

// Shows the dialog as exec() would, without blocking the test.
void showDialog(Toptionsform &dialog)
{
    // show() instead of exec() keeps the test running; the handlers for bar and boxes act only
    // once the dialog is visible, and waiting for exposure ensures that.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

// Lists the object names met by tabbing from a widget: the start itself first, then each next
// widget in the focus chain that takes Tab focus and is visible in its window.
QStringList tabChain(QWidget *from, int count)
{
    QStringList names;
    QWidget *w = from;
    for (int i = 0; i < count; ++i) {
        names << w->objectName();
        // The do-while always moves on at least once, then skips widgets that cannot get Tab focus
        // or are hidden, such as labels and the hidden parts of a group.
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(w->window()));
    }
    return names;
}

} // namespace

class OptionsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Every test starts from default settings, so live changes made by an earlier test cannot
        // leak into the next.
        Settings = SettingsValues();
        datapaths::StoreExeFolder();
    }

    void layoutCaptionsAndTabOrder()
    {
        TestHome home;
        FakeHost host;
        Toptionsform dialog(host);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Quillory Settings"));
        // Designed at 96 dpi; the places grow with the screen's resolution (a second run of
        // this test sets 120 dpi).
        const double scale = dialog.logicalDpiY() / 96.0;
        // The dialog's scale is its logical vertical dpi over 96; at 120 dpi that is 1.25.
        QCOMPARE(dialog.scale(), scale);
        if (qEnvironmentVariableIntValue("QT_FONT_DPI") == 120)
            QCOMPARE(scale, 1.25);
        // Scales a design value and rounds half to even: at 1.25, s(492) = 615, s(566) = 707.5
        // rounded to 708, and s(15) = 18.75 rounded to 19.
        const auto s = [scale](int v) { return roundHalfEven(v * scale); };
        const auto sr = [&](const QRect &r) { return QRect(s(r.x()), s(r.y()), s(r.width()), s(r.height())); };
        QCOMPARE(dialog.size(), QSize(s(492), s(566)));
        // Equal minimum and maximum sizes mean the dialog cannot be resized.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(dialog.font().pixelSize(), s(15));

        // Each entry is a control, its expected caption, and its place at 96 dpi relative to its
        // parent; an empty caption means the text is not checked.
        const QList<std::tuple<QWidget *, QString, QRect>> places = {
            {dialog.generalgb, "General", {13, 13, 230, 188}},
            {dialog.transgb, "Transparency", {8, 217, 230, 129}},
            {dialog.fontsgb, "Fonts and colors", {253, 13, 230, 333}},
            {dialog.datafilesgb, "Data files and recycled notes location: ", {8, 367, 470, 130}},
            {dialog.ontopcb, "Stay on top", {24, 29, 97, 17}},
            {dialog.onstartupcb, "Start when I log in", {24, 58, 185, 17}},
            {dialog.wordwrapcb, "Wordwrap", {24, 87, 134, 17}},
            {dialog.iconintraycb, "Icon in tray", {24, 116, 134, 17}},
            {dialog.cbxautobackup, "Auto-backup notes", {24, 143, 180, 24}},
            {dialog.transcb, "Transparent form", {24, 28, 161, 17}},
            {dialog.Transtb, "", {24, 58, 185, 33}},
            {dialog.visiblelabel, "Less visible", {32, 90, 73, 20}},
            {dialog.invisiblelabel, "More visible", {128, 90, 81, 20}},
            {dialog.fontbutton, "Set default font", {29, 31, 169, 25}},
            {dialog.backcollabel, "Background color:", {16, 94, 120, 20}},
            {dialog.bordcollabel, "Border color:", {17, 136, 86, 20}},
            {dialog.defaultsbutton, "Set to factory defaults", {29, 213, 169, 25}},
            {dialog.storewithexecb, "Store data in same folder as executable", {24, 34, 393, 17}},
            {dialog.Label3, "Location:", {16, 65, 60, 20}},
            {dialog.recnotesfoldered, "", {16, 84, 433, 21}},
            {dialog.okbutton, "&Ok", {277, 515, 75, 33}},
            {dialog.cancelbtn, "&Cancel", {382, 515, 75, 33}},
        };
        for (const auto &[widget, caption, designed] : places) {
            const QRect place = sr(designed);
            const QByteArray name = widget->objectName().toUtf8();
            // Position and height must match the scaled design exactly; only the width may grow.
            QVERIFY2(widget->pos() == place.topLeft(), name);
            QVERIFY2(widget->height() == place.height(), name);
            // A caption wider than the design in the desktop's font may widen its control
            // within its group, never narrow it.
            QVERIFY2(widget->width() >= place.width(), name);
            // Even a widened control must stay inside its parent, whose width is the limit for its
            // right edge.
            QVERIFY2(widget->geometry().right() <= widget->parentWidget()->width(), name);
            QString text;
            if (auto *box = qobject_cast<QGroupBox *>(widget))
                text = box->title();
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                text = button->text();
            else if (auto *label = qobject_cast<QLabel *>(widget))
                text = label->text();
            // The slider and the location box have no caption to compare, so their empty entries
            // skip the check.
            if (!caption.isEmpty())
                QCOMPARE(text, caption);
        }
        // A check box may be narrower than its size hint only when its parent leaves no more room,
        // keeping s(4) from the parent's right edge.
        for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
            QVERIFY2(box->width() >= qMin(box->sizeHint().width(), box->parentWidget()->width() - box->x() - s(4)),
                     qPrintable(box->text() + " is cut short"));
        QCOMPARE(dialog.iconintraycb->toolTip(), QStringLiteral("Minimize to an icon in the taskbar tray"));
        QCOMPARE(dialog.cbxautobackup->toolTip(), QStringLiteral("Auto-backup notes on 1st of every month"));
        QVERIFY(dialog.recnotesfoldered->isReadOnly());
        QCOMPARE(dialog.recnotesfoldered->font().pixelSize(), s(11));
        QCOMPARE(dialog.Transtb->minimum(), 3);
        QCOMPARE(dialog.Transtb->maximum(), 20);
        QVERIFY(dialog.okbutton->isDefault());

        // Square swatches right of their labels, one above the other.
        for (auto [swatch, label] : {std::pair{dialog.NoteColorButton, dialog.backcollabel},
                                     std::pair{dialog.BorderColorButton, dialog.bordcollabel}}) {
            QCOMPARE(swatch->parentWidget(), dialog.fontsgb);
            QCOMPARE(swatch->width(), swatch->height());
            QCOMPARE(swatch->height(), s(25));
            // Each swatch sits 2 design pixels above its label, scaled like all places.
            QCOMPARE(swatch->y(), label->y() - s(2));
            QVERIFY(swatch->text().isEmpty());
        }
        // The background swatch starts 20 design pixels right of its label's right edge, and the
        // border swatch is aligned under it.
        QCOMPARE(dialog.NoteColorButton->x(), dialog.backcollabel->x() + dialog.backcollabel->width() + s(20));
        QCOMPARE(dialog.BorderColorButton->x(), dialog.NoteColorButton->x());
        QVERIFY(dialog.NoteColorButton->geometry().right() < dialog.fontsgb->width());
        // Both swatches start from the host's colours, with the hover colour equal to the normal
        // one.
        QCOMPARE(dialog.NoteColorButton->BackColor(), host.note);
        QCOMPARE(dialog.NoteColorButton->HoverColor(), host.note);
        QCOMPARE(dialog.BorderColorButton->BackColor(), host.splitter);
        QCOMPARE(dialog.BorderColorButton->HoverColor(), host.splitter);

        // Seventeen steps cover the fifteen controls and wrap back to the first two, so the chain
        // is shown to close into a loop in this order.
        QCOMPARE(
            tabChain(dialog.ontopcb, 17),
            QStringList({"ontopcb", "onstartupcb", "wordwrapcb", "iconintraycb", "cbxautobackup", "transcb", "Transtb",
                         "fontbutton", "NoteColorButton", "BorderColorButton", "defaultsbutton", "storewithexecb",
                         "recnotesfoldered", "okbutton", "cancelbtn", "ontopcb", "onstartupcb"}));
    }

    void startsFromTheSettings_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("switches off") << false;
        QTest::newRow("switches on") << true;
    }
    void startsFromTheSettings()
    {
        QFETCH(bool, on);
        TestHome home;
        FakeHost host;
        // Every switch gets the same value so one row checks them all off and the other all on.
        Settings.OnTop = on;
        Settings.RunOnWinStartup = on;
        Settings.WordWrap = on;
        Settings.IconInTray = on;
        Settings.Transparent = on;
        Settings.StoreDataInExeFolder = on;
        Settings.Transparency = 7;
        host.wrap = on;
        Toptionsform dialog(host);
        QCOMPARE(dialog.ontopcb->isChecked(), on);
        QCOMPARE(dialog.onstartupcb->isChecked(), on);
        QCOMPARE(dialog.wordwrapcb->isChecked(), on);
        QCOMPARE(dialog.iconintraycb->isChecked(), on);
        // The auto-backup box starts unticked in both rows.
        QVERIFY(!dialog.cbxautobackup->isChecked());
        QCOMPARE(dialog.transcb->isChecked(), on);
        QCOMPARE(dialog.storewithexecb->isChecked(), on);
        QCOMPARE(dialog.Transtb->value(), 7);
        QCOMPARE(dialog.Transtb->isEnabled(), on);
        QCOMPARE(dialog.visiblelabel->isEnabled(), on);
        QCOMPARE(dialog.invisiblelabel->isEnabled(), on);
        // Opening the dialog applies the stored transparency: level 7 gives alpha 89 when on, 255
        // when off.
        QCOMPARE(host.alpha, on ? alphaOf(7) : 255); // opening applies the transparency in force
        // The location box shows the executable's folder when data is stored there, otherwise the
        // home's data folder.
        QCOMPARE(dialog.recnotesfoldered->text(), on ? datapaths::ExeFolder : home.dataFolder());
        // Opening must not call SetWordwrap or setsavepaths on the host.
        QCOMPARE(host.wordwrapCalls, 0);
        QCOMPARE(host.savepathCalls, 0);
    }

    void levelOutsideTheBarIsKeptWithinIt()
    {
        TestHome home;
        FakeHost host;
        Settings.Transparency = 40;
        Toptionsform dialog(host);
        // A stored level of 40 lies above the bar's maximum, so the bar shows 20.
        QCOMPARE(dialog.Transtb->value(), 20);
    }

    void unsupportedTransparencyHidesTheGroupAndKeepsTheChoice_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored on") << true;
        QTest::newRow("stored off") << false;
    }

    void unsupportedTransparencyHidesTheGroupAndKeepsTheChoice()
    {
        // Started at login before the compositing manager: OK with nothing changed keeps
        // the stored choice for when transparency can show.
        QFETCH(bool, stored);
        TestHome home;
        FakeHost host;
        host.supported = false;
        Settings.Transparent = stored;
        Toptionsform dialog(host);
        // The group is hidden already at construction, before the dialog is shown.
        QVERIFY(dialog.transgb->isHidden());
        showDialog(dialog);
        QVERIFY(!dialog.transcb->isVisible());
        QVERIFY(!dialog.Transtb->isVisible());
        QVERIFY(!dialog.visiblelabel->isVisible());
        dialog.okbutton->click();
        // OK with transparency unsupported keeps Settings.Transparent as stored, whether true or
        // false.
        QCOMPARE(Settings.Transparent, stored); // the window itself stays opaque while it cannot show
    }

    void transparencyFollowsTheBoxAndTheBarAtOnce()
    {
        TestHome home;
        FakeHost host;
        Toptionsform dialog(host);
        // The bar moved before showing changes neither the setting, still the default 15, nor the
        // host's alpha of 191.
        dialog.Transtb->setValue(9); // not yet shown: the bar changes nothing
        QCOMPARE(Settings.Transparency, 15);
        QCOMPARE(host.alpha, alphaOf(15));
        showDialog(dialog);
        dialog.Transtb->setValue(6);
        QCOMPARE(Settings.Transparency, 6);
        // Level 6 is applied at once: 6 / 20 × 255 = 76.5, rounded half even to 76.
        QCOMPARE(host.alpha, 76);
        dialog.transcb->click();
        QVERIFY(!Settings.Transparent);
        QCOMPARE(host.alpha, 255);
        // Turning transparency off disables the bar and both labels beside it.
        QVERIFY(!dialog.Transtb->isEnabled());
        QVERIFY(!dialog.visiblelabel->isEnabled());
        QVERIFY(!dialog.invisiblelabel->isEnabled());
        dialog.transcb->click();
        QVERIFY(Settings.Transparent);
        // Turning it on again restores alpha 76, since the level 6 was kept while off.
        QCOMPARE(host.alpha, 76);
        QVERIFY(dialog.Transtb->isEnabled());
        QVERIFY(dialog.invisiblelabel->isEnabled());
    }

    void wordWrapFollowsOnlyItsOwnBoxWhileShown()
    {
        TestHome home;
        FakeHost host;
        Toptionsform dialog(host);
        // Unchecking before showing does nothing; the box is ticked again so that the later click
        // unticks it.
        dialog.wordwrapcb->setChecked(false); // before showing: nothing happens
        QVERIFY(Settings.WordWrap);
        QCOMPARE(host.wordwrapCalls, 0);
        dialog.wordwrapcb->setChecked(true);
        showDialog(dialog);
        dialog.iconintraycb->click();
        dialog.cbxautobackup->click();
        // Clicks on other boxes do not call SetWordwrap.
        QCOMPARE(host.wordwrapCalls, 0);
        // Icon in tray is still its default true, because that setting is taken over only by OK.
        QVERIFY(Settings.IconInTray); // taken over only by OK
        dialog.wordwrapcb->click();
        QVERIFY(!Settings.WordWrap);
        // The word-wrap click sets the setting and applies it to the host at once, exactly once.
        QCOMPARE(host.wordwrapCalls, 1);
        QVERIFY(!host.wrap);
    }

    void stayOnTopIsASettingAtOnce()
    {
        TestHome home;
        FakeHost host;
        Toptionsform dialog(host);
        showDialog(dialog);
        dialog.ontopcb->click();
        // Stay on top is written to the settings as soon as the box is clicked, before OK.
        QVERIFY(Settings.OnTop);
        dialog.ontopcb->click();
        QVERIFY(!Settings.OnTop);
    }

    void locationBoxShowsTheFolderOnlyOkSwitchesIt()
    {
        TestHome home;
        datapaths::setsavepaths(false); // the notes live in this home
        FakeHost host;
        Toptionsform dialog(host);
        showDialog(dialog);
        // The prefix is kept so the end of the test can show that OK moved it.
        const QString prefixBefore = datapaths::NotePrefix;
        QCOMPARE(dialog.recnotesfoldered->text(), home.dataFolder());
        // Ticking only changes the folder shown; the setting and the host's save paths stay as
        // they were until OK.
        dialog.storewithexecb->click();
        QCOMPARE(dialog.recnotesfoldered->text(), datapaths::ExeFolder);
        QVERIFY(!Settings.StoreDataInExeFolder);
        QCOMPARE(host.savepathCalls, 0);
        dialog.storewithexecb->click();
        QCOMPARE(dialog.recnotesfoldered->text(), home.dataFolder());
        dialog.storewithexecb->click();
        // Nothing is written to the stored settings before OK.
        QVERIFY(!RegistryKey(home.settingsPath()).exists());
        dialog.okbutton->click();
        QVERIFY(Settings.StoreDataInExeFolder);
        // stored at once: after a crash the next start still finds the notes' new place
        QCOMPARE(settingsstore::readStoredSettings(RegistryKey(home.settingsPath())).StoreDataInExeFolder,
                 std::optional<bool>(true));
        // OK calls setsavepaths once and followDataFolder once, with the notes carried along.
        QCOMPARE(host.savepathCalls, 1);
        QCOMPARE(host.follows, QList<bool>{true});
        // The new prefix is the executable's folder followed by quillory_sav.
        QCOMPARE(datapaths::NotePrefix, datapaths::ExeFolder + "quillory_sav");
        QVERIFY(datapaths::NotePrefix != prefixBefore);
    }

    void okTakesTheLocationOnlyWhenNoOtherCopyWritesThere()
    {
        TestHome home;
        datapaths::setsavepaths(false); // the notes live in this home
        FakeHost host;
        // The host now refuses to carry the notes, as if another copy wrote in the new folder.
        host.followResult = false;
        Toptionsform dialog(host);
        showDialog(dialog);
        const QString prefixBefore = datapaths::NotePrefix;
        dialog.storewithexecb->click();
        QString message;
        // The refusal is shown in a message box; its text is kept and the box closed so OK can
        // return.
        answerNextModal([&](QWidget *box) {
            message = static_cast<QMessageBox *>(box)->text();
            box->close();
        });
        dialog.okbutton->click();
        // The message names the folder that could not be taken.
        QVERIFY(message.contains(datapaths::ExeFolder));
        QVERIFY(!Settings.StoreDataInExeFolder);
        // The refused location is not stored: the stored value must be absent or false.
        QVERIFY(!settingsstore::readStoredSettings(RegistryKey(home.settingsPath())).StoreDataInExeFolder);
        QCOMPARE(datapaths::NotePrefix, prefixBefore);
        // After the refused move with notes (true), a move back without notes (false) follows.
        QCOMPARE(host.follows, (QList<bool>{true, false}));
    }

    void okWithTheSameLocationKeepsTheLockWhereItIs()
    {
        TestHome home;
        datapaths::setsavepaths(false); // the notes live in this home
        FakeHost host;
        Toptionsform dialog(host);
        showDialog(dialog);
        dialog.okbutton->click();
        // OK without changing the location still calls setsavepaths once but never
        // followDataFolder.
        QCOMPARE(host.savepathCalls, 1);
        QVERIFY(host.follows.isEmpty());
    }

    // Each kind of change, then OK or Cancel: which values the program ends up with.
    void okAndCancelAfterEachChange_data()
    {
        // Ten kinds of change, each followed by OK and by Cancel, give twenty rows.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("ok");
        for (const char *change : {"note color", "border color", "font", "defaults", "on top", "startup", "word wrap",
                                   "transparent off", "level", "tray"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, ok").arg(change))) << QString::fromLatin1(change) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, cancel").arg(change))) << QString::fromLatin1(change) << false;
        }
    }
    void okAndCancelAfterEachChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, ok);
        TestHome home;
        datapaths::setsavepaths(false); // the notes live in this home
        FakeHost host;
        // Font and colours start from values that differ from the factory ones, so a restore after
        // Cancel can be told apart from a reset to defaults.
        host.font = TextAttributes{QStringLiteral("Liberation Serif"), 12, fontstyle::Italic, QColor(Qt::blue)};
        host.note = 0x00FFEEDD;
        host.splitter = 0x00445566;
        Toptionsform dialog(host);
        showDialog(dialog);
        const SettingsValues before = Settings;
        const TColor picked = 0x0000C000;
        // Registers the answer for the colour dialog before clicking the swatch, because the click
        // opens the dialog modally and returns only after it closes.
        const auto pick = [&](TColorButton *swatch) {
            answerNextModal([&](QWidget *d) {
                auto *colorDialog = qobject_cast<QColorDialog *>(d);
                QVERIFY(colorDialog);
                colorDialog->setCurrentColor(colors::toQColor(picked));
                colorDialog->accept();
            });
            swatch->click();
        };

        if (change == "note color") {
            pick(dialog.NoteColorButton);
            QCOMPARE(host.note, picked);
            QCOMPARE(dialog.NoteColorButton->BackColor(), picked);
            QCOMPARE(dialog.NoteColorButton->HoverColor(), picked);
        } else if (change == "border color") {
            pick(dialog.BorderColorButton);
            QCOMPARE(host.splitter, picked);
            QCOMPARE(dialog.BorderColorButton->BackColor(), picked);
            QCOMPARE(dialog.BorderColorButton->HoverColor(), picked);
        } else if (change == "font") {
            answerNextModal([&](QWidget *d) {
                auto *fontDialog = qobject_cast<NoteFontDialog *>(d);
                QVERIFY(fontDialog);
                // The font dialog must open with the host's current note font.
                QCOMPARE(fontDialog->attributes(), host.font); // starts from the note font
                QFont f(QStringLiteral("DejaVu Sans"));
                f.setPointSize(14);
                f.setBold(true);
                fontDialog->fontPicker->setCurrentFont(f);
                fontDialog->colorBox->setCurrentIndex(1);
                fontDialog->accept();
            });
            dialog.fontbutton->click();
            QCOMPARE(host.font.name, QStringLiteral("DejaVu Sans"));
            QCOMPARE(host.font.size, 14);
            QCOMPARE(host.font.style, fontstyle::Bold);
            QVERIFY(host.font.color.isValid());
            QVERIFY(host.font.color != QColor(Qt::blue));
        } else if (change == "defaults") {
            dialog.defaultsbutton->click();
            QCOMPARE(host.defaultsCalls, 1);
            QCOMPARE(dialog.NoteColorButton->BackColor(), colors::clInfoBk);
            QCOMPARE(dialog.BorderColorButton->HoverColor(), colors::clBtnFace);
        } else if (change == "on top") {
            dialog.ontopcb->click();
        } else if (change == "startup") {
            dialog.onstartupcb->click();
            QVERIFY(!Settings.RunOnWinStartup); // only OK takes it
        } else if (change == "word wrap") {
            dialog.wordwrapcb->click();
        } else if (change == "transparent off") {
            // The level is set to 10 first, so the row can check it is kept after transparency is
            // switched off.
            dialog.Transtb->setValue(10);
            dialog.transcb->click();
            QCOMPARE(host.alpha, 255);
        } else if (change == "level") {
            dialog.Transtb->setValue(5);
            // Level 5 gives 5 / 20 × 255 = 63.75, rounded to 64.
            QCOMPARE(host.alpha, 64);
        } else if (change == "tray") {
            dialog.iconintraycb->click();
            // Ticking the tray box already unticked it in the settings here? No: the setting stays
            // true because it is taken only on OK.
            QVERIFY(Settings.IconInTray);
        }
        // Values right after the change, to compare with those after OK or Cancel.
        const TColor noteAfterChange = host.note;
        const TColor splitterAfterChange = host.splitter;
        const TextAttributes fontAfterChange = host.font;

        (ok ? dialog.okbutton : dialog.cancelbtn)->click();
        // OK and Cancel both hide the dialog; the result tells which was used.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(ok ? QDialog::Accepted : QDialog::Rejected));

        // The font never comes back: neither a chosen one nor the factory one.
        QCOMPARE(host.font, fontAfterChange);
        // Cancel puts back the colours the host had when the dialog opened, also after factory
        // defaults; OK keeps the changed ones.
        QCOMPARE(host.note, ok ? noteAfterChange : 0x00FFEEDD);
        QCOMPARE(host.splitter, ok ? splitterAfterChange : 0x00445566);
        QCOMPARE(Settings.OnTop, ok && change == "on top");
        QCOMPARE(Settings.RunOnWinStartup, ok && change == "startup");
        // Word wrap and icon in tray default to true, so only their OK rows end with them off.
        QCOMPARE(Settings.WordWrap, !(ok && change == "word wrap"));
        QCOMPARE(host.wrap, Settings.WordWrap);
        QCOMPARE(Settings.IconInTray, !(ok && change == "tray"));
        QCOMPARE(Settings.Transparent, !(ok && change == "transparent off"));
        // A level moved with the bar stays, also after Cancel.
        const int level = change == "level" ? 5 : change == "transparent off" ? 10 : before.Transparency;
        QCOMPARE(Settings.Transparency, level);
        // Alpha follows the level only while transparency is on; otherwise it is 255.
        QCOMPARE(host.alpha, Settings.Transparent ? alphaOf(level) : 255);
        // Only OK makes the host apply the save paths.
        QCOMPARE(host.savepathCalls, ok ? 1 : 0);
    }

    void closeBoxTakesNeitherPath()
    {
        TestHome home;
        datapaths::setsavepaths(false); // the notes live in this home
        FakeHost host;
        Toptionsform dialog(host);
        showDialog(dialog);
        dialog.ontopcb->click();
        dialog.onstartupcb->click();
        dialog.iconintraycb->click();
        dialog.storewithexecb->click();
        dialog.wordwrapcb->click();
        dialog.transcb->click();
        answerNextModal([](QWidget *d) {
            // The comma operator runs both calls in one statement: set red, then accept.
            static_cast<QColorDialog *>(d)->setCurrentColor(Qt::red), static_cast<QDialog *>(d)->accept();
        });
        dialog.NoteColorButton->click();
        // Closing by the close box takes neither the OK path nor the Cancel path, though the
        // result counts as rejected.
        dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // live changes stay
        QVERIFY(Settings.OnTop);
        QVERIFY(!Settings.WordWrap);
        QVERIFY(!Settings.Transparent);
        QCOMPARE(host.alpha, 255);
        QCOMPARE(host.note, colors::fromQColor(Qt::red));
        // what only OK takes keeps its old value
        QVERIFY(!Settings.RunOnWinStartup);
        QVERIFY(Settings.IconInTray);
        QVERIFY(!Settings.StoreDataInExeFolder);
        QCOMPARE(host.savepathCalls, 0);
    }

    void escapeIsCancelEnterIsOk()
    {
        TestHome home;
        FakeHost host;
        {
            // The inner scope destroys the first dialog before the second one is built on the same
            // host.
            Toptionsform dialog(host);
            showDialog(dialog);
            // The dialog must be the active window so the key presses below reach it.
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            dialog.ontopcb->setFocus();
            dialog.ontopcb->click();
            dialog.wordwrapcb->click();
            QVERIFY(Settings.OnTop && !Settings.WordWrap);
            // Esc acts as Cancel and undoes live changes, unlike the close box in
            // closeBoxTakesNeitherPath.
            QTest::keyClick(dialog.ontopcb, Qt::Key_Escape);
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(!Settings.OnTop); // undone as Cancel undoes it
            QVERIFY(Settings.WordWrap);
        }
        Toptionsform dialog(host);
        showDialog(dialog);
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.ontopcb->setFocus();
        dialog.ontopcb->click();
        // Return, even with the focus on a check box, triggers the default OK button.
        QTest::keyClick(dialog.ontopcb, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(Settings.OnTop);
    }

    void cancelledColorAndFontDialogsChangeNothing()
    {
        TestHome home;
        FakeHost host;
        Toptionsform dialog(host);
        showDialog(dialog);
        answerNextModal([](QWidget *d) {
            // A colour picked but then rejected must not reach the host or the swatch.
            static_cast<QColorDialog *>(d)->setCurrentColor(Qt::green);
            static_cast<QDialog *>(d)->reject();
        });
        dialog.BorderColorButton->click();
        QCOMPARE(host.splitter, colors::clBtnFace);
        QCOMPARE(dialog.BorderColorButton->BackColor(), colors::clBtnFace);
        answerNextModal([](QWidget *d) { static_cast<QDialog *>(d)->reject(); });
        dialog.fontbutton->click();
        // A rejected font dialog leaves the host font at its starting size of 10.
        QCOMPARE(host.font.size, 10);
    }

    void controlsAreNamedForAssistiveTechnology()
    {
        TestHome home;
        FakeHost host;
        // A colour that has a name is spoken by that name, here "white".
        host.note = 0x00FFFFFF;   // white
        // The value's byte order is blue, green, red from high to low, so it is spoken as #3A7BC8.
        host.splitter = 0x00C87B3A; // 0x00BBGGRR
        Settings.Transparency = 12;
        Toptionsform dialog(host);
        showDialog(dialog);
        const auto face = [](QObject *object) { return QAccessible::queryAccessibleInterface(object); };
        QCOMPARE(face(&dialog)->role(), QAccessible::Dialog);
        QCOMPARE(face(&dialog)->text(QAccessible::Name), QStringLiteral("Quillory Settings"));
        QCOMPARE(face(dialog.NoteColorButton)->text(QAccessible::Name), QStringLiteral("Background color: white"));
        QCOMPARE(face(dialog.BorderColorButton)->text(QAccessible::Name), QStringLiteral("Border color: #3A7BC8"));
        QCOMPARE(face(dialog.NoteColorButton)->role(), QAccessible::Button);
        // The names follow the colours.
        answerNextModal([](QWidget *d) {
            // The accessible name updates with the picked colour and reads #123456 for red 0x12,
            // green 0x34, blue 0x56.
            static_cast<QColorDialog *>(d)->setCurrentColor(QColor(0x12, 0x34, 0x56));
            static_cast<QDialog *>(d)->accept();
        });
        dialog.NoteColorButton->click();
        QCOMPARE(face(dialog.NoteColorButton)->text(QAccessible::Name), QStringLiteral("Background color: #123456"));
        // The visible captions stay as they were.
        QCOMPARE(dialog.backcollabel->text(), QStringLiteral("Background color:"));
        QVERIFY(dialog.NoteColorButton->text().isEmpty());

        QAccessibleInterface *slider = face(dialog.Transtb);
        QCOMPARE(slider->role(), QAccessible::Slider);
        QCOMPARE(slider->text(QAccessible::Name), QStringLiteral("Transparency"));
        // The slider has a non-empty description besides its name.
        QVERIFY(!slider->text(QAccessible::Description).isEmpty());
        // The accessible value range matches the bar's limits, 3 to 20, and the current value is
        // the level set in Settings.
        QCOMPARE(slider->valueInterface()->currentValue().toInt(), 12);
        QCOMPARE(slider->valueInterface()->minimumValue().toInt(), 3);
        QCOMPARE(slider->valueInterface()->maximumValue().toInt(), 20);
        QCOMPARE(face(dialog.recnotesfoldered)->text(QAccessible::Name), QStringLiteral("Location:"));
        QCOMPARE(face(dialog.ontopcb)->role(), QAccessible::CheckBox);
        QCOMPARE(face(dialog.ontopcb)->text(QAccessible::Name), QStringLiteral("Stay on top"));
        // The mnemonic ampersand in "&Ok" is left out of the accessible name.
        QCOMPARE(face(dialog.okbutton)->text(QAccessible::Name), QStringLiteral("Ok"));
    }

    void defaultFontAcceptsOnlySizesFromFourToThirty()
    {
        TestHome home;
        FakeHost host;
        Toptionsform dialog(host);
        showDialog(dialog);
        bool refused = false;
        answerNextModal([&](QWidget *d) {
            auto *fontDialog = qobject_cast<NoteFontDialog *>(d);
            QVERIFY(fontDialog);
            // Registered before the first accept, so the refusal message is answered (closed) as
            // soon as it appears.
            answerNextModal([](QWidget *box) { box->close(); });
            QFont big = fontDialog->fontPicker->currentFont();
            big.setPointSize(31);
            fontDialog->fontPicker->setCurrentFont(big);
            fontDialog->accept(); // refused with a message
            // A dialog still visible after accept means size 31 was refused.
            refused = fontDialog->isVisible();
            QFont fits = big;
            fits.setPointSize(30);
            fontDialog->fontPicker->setCurrentFont(fits);
            fontDialog->accept();
        });
        dialog.fontbutton->click();
        QVERIFY(refused);
        // Size 30, the upper limit, is accepted and reaches the host.
        QCOMPARE(host.font.size, 30);
    }

    void placedBelowRightOfTheMainWindowAndInsideTheScreen_data()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QMargins m{1, 20, 1, 1};
        // The outer size is the dialog size plus the host margins: 492 + 1 + 1 wide and 566 + 20 +
        // 1 high.
        const int outerW = 492 + 2, outerH = 566 + 21;
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QPoint>("expected");
        // With room enough, the dialog is placed 50 right and 70 below the main window's top-left:
        // (10, 5) gives (60, 75).
        QTest::newRow("room enough") << QRect(10, 5, 300, 200) << QPoint(60, 75);
        QTest::newRow("near the right edge")
            << QRect(screen.right() - 100, 5, 300, 200) << QPoint(screen.right() + 1 - outerW, 75);
        QTest::newRow("near the bottom edge")
            << QRect(10, screen.bottom() - 200, 300, 200) << QPoint(60, screen.bottom() + 1 - 20 - outerH);
        // A main window above and left of the screen puts the dialog at the screen's top-left
        // corner.
        QTest::newRow("above and left of the screen") << QRect(-400, -300, 300, 200) << QPoint(0, 0);
        Q_UNUSED(m);
    }
    void placedBelowRightOfTheMainWindowAndInsideTheScreen()
    {
        QFETCH(QRect, main);
        QFETCH(QPoint, expected);
        TestHome home;
        FakeHost host;
        host.frame = main;
        Toptionsform dialog(host);
        // The place is set at construction, before the dialog is shown.
        QCOMPARE(dialog.pos(), expected);
    }

    // ---- with the real main window ----

    void bothMenusOpenTheDialogAndTheWindowFollowsAfterIt()
    {
        // From here on the real main window acts as host.
        TestHome home;
        Tnotesform form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The start-up entry is looked for under the test home's configuration folder.
        const QString entry = home.path() + "/config/autostart/Quillory.desktop";

        // Editor menu: stay on top and the start-up entry, OK.
        bool sawDialog = false;
        answerNextModal([&](QWidget *d) {
            auto *dialog = qobject_cast<Toptionsform *>(d);
            QVERIFY(dialog);
            // The dialog the window reports while open must be the one that was shown.
            sawDialog = form.optionsform() == dialog;
            dialog->ontopcb->click();
            dialog->onstartupcb->click();
            // The stay-on-top flag is not applied to the main window while the dialog is open,
            // only after it closes.
            QVERIFY(!(form.windowHandle()->flags() & Qt::WindowStaysOnTopHint)); // only after the dialog
            dialog->okbutton->click();
        });
        form.options->trigger();
        QVERIFY(sawDialog);
        // Once the dialog is closed, the window no longer reports one.
        QVERIFY(!form.optionsform());
        QVERIFY(form.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        QVERIFY(QFileInfo(entry).isFile());
        // The entry's Exec line names the running program's path in quotes.
        QVERIFY(readFile(entry).contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));

        // Tray menu: untick both, close with the close box: OnTop was live, the entry needs OK.
        answerNextModal([&](QWidget *d) {
            auto *dialog = qobject_cast<Toptionsform *>(d);
            dialog->ontopcb->click();
            dialog->onstartupcb->click();
            dialog->close();
        });
        // Opened from the tray menu this time; on top was unticked live, but the entry stays
        // because removing it needs OK.
        form.yoptions->trigger();
        QVERIFY(!(form.windowHandle()->flags() & Qt::WindowStaysOnTopHint));
        QVERIFY(QFileInfo(entry).isFile());

        // Untick and OK: the entry goes.
        answerNextModal([&](QWidget *d) {
            auto *dialog = qobject_cast<Toptionsform *>(d);
            dialog->onstartupcb->click();
            dialog->okbutton->click();
        });
        form.yoptions->trigger();
        QVERIFY(!QFileInfo::exists(entry));

        // Ticked then Cancel: the setting stays off, so no entry is made, and one made by
        // someone else meanwhile is removed as after every use with the setting off.
        writeFile(entry, "[Desktop Entry]\nExec=elsewhere\n");
        answerNextModal([&](QWidget *d) {
            auto *dialog = qobject_cast<Toptionsform *>(d);
            dialog->onstartupcb->click();
            dialog->cancelbtn->click();
        });
        form.options->trigger();
        QVERIFY(!Settings.RunOnWinStartup);
        QVERIFY(!QFileInfo::exists(entry));
    }

    void liveChangesReachThePanesAndCancelTakesThemBack()
    {
        TestHome home;
        Tnotesform form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QColor before = form.notes1->backgroundColor();
        QColor during;
        QRgb duringPixel = 0;
        bool wrappedDuring = true;
        answerNextModal([&](QWidget *d) {
            auto *dialog = qobject_cast<Toptionsform *>(d);
            // Nested answer: registered inside the options dialog's callback so it handles the
            // colour dialog that the swatch click opens.
            answerNextModal([](QWidget *c) {
                static_cast<QColorDialog *>(c)->setCurrentColor(QColor(10, 200, 30));
                static_cast<QDialog *>(c)->accept();
            });
            dialog->NoteColorButton->click();
            // The lower pane reads the new colour while the dialog is still open.
            during = form.notes2->backgroundColor();
            // Grabbing the viewport checks the painted pixel, not only the stored property.
            duringPixel = form.notes2->viewport()->grab().toImage().pixel(5, 5);
            dialog->wordwrapcb->click();
            // Word wrap is off in the upper pane during the dialog.
            wrappedDuring = form.notes1->lineWrapMode() != QTextEdit::NoWrap;
            dialog->cancelbtn->click();
        });
        form.options->trigger();
        QCOMPARE(during, QColor(10, 200, 30));
        QCOMPARE(duringPixel, QColor(10, 200, 30).rgb());
        QVERIFY(!wrappedDuring);
        // Cancel puts back both panes' colour and turns wrapping on again.
        QCOMPARE(form.notes1->backgroundColor(), before);
        QCOMPARE(form.notes2->backgroundColor(), before);
        QVERIFY(form.notes1->lineWrapMode() != QTextEdit::NoWrap);
        QVERIFY(Settings.WordWrap);
    }

    void fontAndColorsFromTheDialogReachBothPanes()
    {
        TestHome home;
        Tnotesform form;
        TextAttributes font{QStringLiteral("DejaVu Serif"), 16, fontstyle::Italic, QColor(Qt::black)};
        // Setting the note font reaches both panes, their default attributes and their selection.
        form.setNoteFont(font);
        QCOMPARE(form.notes1->Font(), font);
        QCOMPARE(form.notes2->Font(), font);
        QCOMPARE(form.notes1->DefAttributes().name, font.name);
        QCOMPARE(form.notes2->DefAttributes().size, 16);
        QCOMPARE(form.notes2->SelAttributes().style, fontstyle::Italic);
        QCOMPARE(form.noteFont(), font);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.setSplitterColor(0x00112233);
        QCOMPARE(form.splitterColor(), 0x00112233);
        // The splitter colour is stored blue-green-red from high to low byte, so 0x00112233 paints
        // as red 0x33, green 0x22, blue 0x11.
        QCOMPARE(form.Splitter1->handle(1)->grab().toImage().pixel(1, 1), qRgb(0x33, 0x22, 0x11));
        form.setNoteColor(0x00445566);
        // Both panes' viewports paint the note colour, with the same byte order as the splitter
        // colour.
        QCOMPARE(form.notes1->viewport()->grab().toImage().pixel(5, 5), qRgb(0x66, 0x55, 0x44));
        QCOMPARE(form.notes2->viewport()->grab().toImage().pixel(5, 5), qRgb(0x66, 0x55, 0x44));
    }

    void notesFollowANewDataFolderWithoutOverwritingWhatIsThere()
    {
        TestHome home;
        QTemporaryDir exeFolder;
        Tnotesform form;
        form.notes1->setSelText("upper note");
        form.notes2->setSelText("lower note");
        // Saved first so the old upper note file exists and can be compared at the end.
        form.savefile();
        const QByteArray oldUpper = readFile(home.notePath(1));
        QVERIFY(!oldUpper.isEmpty());
        // A lower note already in the new folder, which must not be overwritten.
        writeFile(exeFolder.filePath("quillory_sav2.rtf"), "{\\rtf1 notes of an earlier use}");

        // The trailing slash matches how the code builds prefixes by appending a file stem.
        datapaths::ExeFolder = exeFolder.path() + "/";
        Settings.StoreDataInExeFolder = true;
        form.setsavepaths();
        QString notice;
        answerNextModal([&](QWidget *box) {
            notice = static_cast<QMessageBox *>(box)->informativeText();
            box->close();
        });
        // The move with notes carried must succeed and leave this window the first instance.
        QVERIFY(form.followDataFolder(true));
        QVERIFY(!form.isSecondInstance());
        QVERIFY(QFileInfo(exeFolder.filePath("recycled notes")).isDir());
        // The new folder holds the lock at SingleInstance::lockPath, not as .quillory.lock inside
        // the folder.
        QVERIFY(QFileInfo::exists(SingleInstance::lockPath(exeFolder.path())));
        QVERIFY(!QFileInfo::exists(exeFolder.filePath(".quillory.lock")));
        // The earlier note there is kept under a new name and the user is told.
        const QStringList kept = QDir(exeFolder.path()).entryList({"quillory_sav2 (kept *).rtf"});
        QCOMPARE(kept.size(), 1);
        QVERIFY(notice.contains(kept.first()));
        QCOMPARE(readFile(exeFolder.filePath(kept.first())), QByteArray("{\\rtf1 notes of an earlier use}"));
        // Both notes are written there at once; nothing moved from the old place.
        QVERIFY(!form.notes1->Modified());
        QVERIFY(!form.notes2->Modified());
        QVERIFY(readFile(exeFolder.filePath("quillory_sav1.rtf")).contains("upper note"));
        QVERIFY(readFile(exeFolder.filePath("quillory_sav2.rtf")).contains("lower note"));
        // The old home note file is unchanged: notes are written to the new place, not moved.
        QCOMPARE(readFile(home.notePath(1)), oldUpper);
    }

    void aDataFolderAnotherCopyWritesIsNotTaken()
    {
        TestHome home;
        QTemporaryDir exeFolder;
        SingleInstance other;
        // Another instance holds the executable's folder before the window is built.
        QVERIFY(other.claim(exeFolder.path()));
        Tnotesform form;
        form.notes1->setSelText("mine");
        datapaths::ExeFolder = exeFolder.path() + "/";
        Settings.StoreDataInExeFolder = true;
        form.setsavepaths();
        // Carrying the notes into the claimed folder is refused.
        QVERIFY(!form.followDataFolder(true));
        Settings.StoreDataInExeFolder = false;
        form.setsavepaths();
        // Moving back without notes succeeds, and this window is still the first instance.
        QVERIFY(form.followDataFolder(false));
        QVERIFY(!form.isSecondInstance());
        // The note is then saved in the home folder and nothing is written into the claimed
        // folder.
        QVERIFY(form.oktoquit());
        QVERIFY(readFile(home.notePath(1)).contains("mine"));
        QVERIFY(!QFileInfo::exists(exeFolder.filePath("quillory_sav1.rtf")));
    }
};

QTEST_MAIN(OptionsTest)
#include "tst_options.moc"
