// The settings store through the main window: what a run writes at exit and what the next
// run makes of it, on the offscreen platform.
#include "app/mainform.h"
#include "platform/registry.h"
#include "richtext/richedit.h"
#include "settings/settingsstore.h"
#include "support/testhome.h"

#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QTest>

using namespace settingsstore;

namespace {

// Writes a settings file as a previous run would have.
void storeSettings(const TestHome &home, const QRect &outer, const SettingsValues &settings,
                   const NoteFontRecordValues &record)
{
    // Writes the outer window rectangle, the settings and the font record to the file the form
    // reads at start.
    RegistryKey key(home.settingsPath());
    writeStoredSettings(key, outer, settings, record);
    // The write must reach the file before a form is built to read it.
    QVERIFY(key.flush(nullptr));
}

NoteFontRecordValues courierRecord()
{
    NoteFontRecordValues r;
    r.FontName = QStringLiteral("Courier New");
    r.FontSize = 12;
    r.FontStyle = 2;          // italic
    // Colours are stored with red in the low byte. This value is red, and NoteColor 0x00CCFFFF
    // comes back as QColor(0xFF, 0xFF, 0xCC).
    r.FontColor = 0x000000FF; // red
    r.NoteColor = 0x00CCFFFF;
    r.SplitterColor = 0x00808080;
    r.ColorKey = 0x00123456;
    return r;
}

} // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Settings and NoteFontRecord are globals filled by each form, so every test starts again
        // from defaults.
        Settings = SettingsValues();
        NoteFontRecord = NoteFontRecordValues();
    }

    void firstRunWritesEveryValueAtExit()
    {
        TestHome home;
        {
            Tnotesform form;
            // The file is written only when the form is destroyed at the end of this scope.
            QVERIFY(!QFile::exists(home.settingsPath())); // nothing is written while running
            QCOMPARE(form.notes1->Font(), (TextAttributes{QStringLiteral("Arial"), 10, 0, QColor(Qt::black)}));
            QCOMPARE(form.noteColor(), colors::clInfoBk);
            QCOMPARE(form.splitterColor(), colors::clBtnFace);
        }
        RegistryKey key(home.settingsPath());
        // Every one of these values is stored as a string, numbers and flags included.
        const QStringList strings = {"Left",    "Top",        "Width",       "Height",          "Transparency",
                                     "OnTop",   "IconInTray", "Transparent", "RunOnWinStartup", "StoreDataInExeFolder",
                                     "WordWrap"};
        for (const QString &name : strings)
            QVERIFY2(key.valueType(name) == RegistryKey::ValueType::String, qPrintable(name));
        // These are the defaults a first run stores: a 500 by 600 window, transparency 15, tray
        // icon on, not on top.
        QCOMPARE(key.readString("Width"), QStringLiteral("500"));
        QCOMPARE(key.readString("Height"), QStringLiteral("600"));
        QCOMPARE(key.readString("Transparency"), QStringLiteral("15"));
        QCOMPARE(key.readString("IconInTray"), QStringLiteral("1"));
        QCOMPARE(key.readString("OnTop"), QStringLiteral("0"));
        // Unlike the values above, Divider is stored as a binary value, compared here byte for
        // byte.
        QCOMPARE(key.readBinary("Divider")->toHex(), QByteArray("cdcccccccccc dc3f").replace(' ', ""));
        // decodeNoteFontRecord returns no value for a record it rejects, as the bad-record rows
        // show.
        const std::optional<NoteFontRecordValues> record = decodeNoteFontRecord(*key.readBinary("Font"));
        QVERIFY(record);
        QCOMPARE(record->FontName, QStringLiteral("Arial"));
        QCOMPARE(record->FontSize, 10);
        QCOMPARE(record->FontColor, colors::clBlack);
        QCOMPARE(record->NoteColor, colors::clInfoBk);
        QCOMPARE(record->SplitterColor, colors::clBtnFace);
        QCOMPARE(record->ActiveNote, 1);
        // Spelling's own values beside them: on, in the user's language.
        QCOMPARE(key.readString("SpellCheck"), QStringLiteral("1"));
        QCOMPARE(key.readString("SpellLanguage"), QString());
    }

    void spellingChoiceComesBackAndIsKept()
    {
        TestHome home;
        SettingsValues stored;
        // Spelling values that differ from the defaults, to see them both read at start and
        // written back at exit.
        stored.SpellCheck = false;
        stored.SpellLanguage = QStringLiteral("de_DE");
        storeSettings(home, QRect(100, 120, 520, 610), stored, courierRecord());
        {
            Tnotesform form;
            QVERIFY(!Settings.SpellCheck);
            QCOMPARE(Settings.SpellLanguage, QStringLiteral("de_DE"));
        }
        // The form did not change them, so the exit writes the stored choices back unchanged.
        RegistryKey key(home.settingsPath());
        QCOMPARE(key.readString("SpellCheck"), QStringLiteral("0"));
        QCOMPARE(key.readString("SpellLanguage"), QStringLiteral("de_DE"));
    }

    void nextRunRestoresWhatWasStored()
    {
        TestHome home;
        SettingsValues stored;
        stored.OnTop = true;
        stored.IconInTray = false;
        stored.Transparent = false;
        stored.WordWrap = false;
        stored.Transparency = 9;
        // The divider is the upper pane's share of the window height. It is checked after show,
        // where notes1 is 0.3 of the form's height.
        stored.Divider = 0.3;
        storeSettings(home, QRect(100, 120, 520, 610), stored, courierRecord());

        Tnotesform form;
        QVERIFY(Settings.OnTop && !Settings.IconInTray && !Settings.Transparent && !Settings.WordWrap);
        QCOMPARE(Settings.Transparency, 9);
        QCOMPARE(Settings.Divider, 0.3);
        // The stored rectangle is the outer frame, not the client area.
        QCOMPARE(form.frameGeometry(), QRect(100, 120, 520, 610));
        const TextAttributes courier{QStringLiteral("Courier New"), 12, 2, QColor(Qt::red)};
        for (TRichEdit *pane : {form.notes1, form.notes2}) {
            QCOMPARE(pane->Font(), courier);
            QCOMPARE(pane->DefAttributes(), courier);
            QCOMPARE(pane->backgroundColor(), QColor(0xFF, 0xFF, 0xCC));
            // WordWrap false turns wrapping off in both panes.
            QCOMPARE(pane->lineWrapMode(), QTextEdit::NoWrap);
        }
        QCOMPARE(form.splitterColor(), 0x00808080);
        QCOMPARE(form.ColorKey, 0x00123456);
        // Pane heights are only laid out once the window is shown.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.notes1->height(), qRound(form.height() * 0.3));
        // Typing goes in the stored font.
        form.notes1->setSelText(QStringLiteral("x"));
        QCOMPARE(form.notes1->SelAttributes().name, QStringLiteral("Courier New"));
    }

    void textThatIsNoNumberEndsTheNumbers()
    {
        TestHome home;
        // Left and Top are read. Width=wide is no number, so it and every value after it fall back
        // to the defaults: 500 by 600, transparency 15, divider 0.45. Height and Transparency hold
        // numbers, yet fall back too.
        writeFile(home.settingsPath(), "[General]\nLeft=40\nTop=50\nWidth=wide\nHeight=300\nTransparency=3\n"
                                       "Divider=@ByteArray(\\x9a\\x99\\x99\\x99\\x99\\x99\\xd9?)\n");
        Tnotesform form;
        QCOMPARE(form.frameGeometry().topLeft(), QPoint(40, 50));
        QCOMPARE(form.frameGeometry().size(), QSize(500, 600));
        QCOMPARE(Settings.Transparency, 15);
        QCOMPARE(Settings.Divider, 0.45);
    }

    void badFontRecordLeavesTheDefaults_data()
    {
        QTest::addColumn<QByteArray>("font");
        // The row names show the encoded record is 301 bytes. One byte short, one byte over, and a
        // font size of 0 are each rejected as a whole.
        QByteArray record = encodeNoteFontRecord(courierRecord());
        QTest::newRow("300 bytes") << record.left(300);
        QTest::newRow("302 bytes") << record + '\0';
        NoteFontRecordValues zero = courierRecord();
        zero.FontSize = 0;
        QTest::newRow("size 0") << encodeNoteFontRecord(zero);
    }
    void badFontRecordLeavesTheDefaults()
    {
        QFETCH(QByteArray, font);
        TestHome home;
        {
            // The scope closes the key before the form reads the file.
            RegistryKey key(home.settingsPath());
            key.writeBinary("Font", font);
            QVERIFY(key.flush(nullptr));
        }
        Tnotesform form;
        QCOMPARE(form.notes1->Font().name, QStringLiteral("Arial"));
        QCOMPARE(form.noteColor(), colors::clInfoBk);
        // A rejected record also leaves the active note and caret at their defaults.
        QCOMPARE(form.ActiveNote, 1);
        QCOMPARE(form.ActiveCaret, 0);
    }

    void noteColourEqualToTheTextColourKeepsTheBackground()
    {
        TestHome home;
        NoteFontRecordValues record = courierRecord();
        // When the note colour equals the text colour, the background stays at the default while
        // the font colour is still applied.
        record.NoteColor = record.FontColor;
        storeSettings(home, QRect(10, 10, 500, 600), SettingsValues(), record);
        Tnotesform form;
        QCOMPARE(form.noteColor(), colors::clInfoBk);
        QCOMPARE(form.notes1->Font().color, QColor(Qt::red));
    }

    void theLowerPaneKeepsTheCaretAcrossARestart()
    {
        TestHome home;
        {
            Tnotesform form;
            form.notes2->setSelText(QStringLiteral("lower pane text"));
            form.notes2->setSelStart(6);
            // The mouse-up handler records the lower pane as active with its caret at 6. oktoquit
            // must then allow the form to close.
            form.notes1MouseUp(form.notes2);
            QVERIFY(form.oktoquit());
        }
        // Read after the first form is destroyed; that exit wrote the active note and caret.
        const NoteFontRecordValues record = *decodeNoteFontRecord(*RegistryKey(home.settingsPath()).readBinary("Font"));
        QCOMPARE(record.ActiveNote, 2);
        QCOMPARE(record.ActiveCaret, 6);
        Tnotesform form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // On the next run, focus and caret return to the lower pane.
        QCOMPARE(form.focusWidget(), form.notes2);
        QCOMPARE(form.notes2->SelStart(), 6);
    }

    void fontNameOutsideTheCodePageComesBackWithTheSubstitute()
    {
        TestHome home;
        {
            Tnotesform form;
            TextAttributes font = form.notes1->Font();
            // The record keeps the font name in a single code page. The é survives, and the
            // character outside that page comes back as '?'.
            font.name = QStringLiteral("Caf\u00e9 \u4e2d");
            form.notes1->setPaneFont(font);
        }
        Tnotesform form;
        QCOMPARE(form.notes1->Font().name, QStringLiteral("Caf\u00e9 ?"));
    }

    void valuesOfAnotherTypeStillLetTheNotesLoad()
    {
        TestHome home;
        // OnTop holds a rectangle and Left a list, and Divider and Font are plain text where
        // binary is stored. Those values fall back to defaults, Top=70 is still read, and note 2
        // still loads.
        writeFile(home.settingsPath(), "[General]\nOnTop=@Rect(1 2 3 4)\nLeft=1, 2\nTop=70\nDivider=0.5\nFont=Arial\n");
        writeFile(home.notePath(2), "{\\rtf1\\ansi lower}");
        Tnotesform form;
        QVERIFY(!Settings.OnTop);
        QCOMPARE(Settings.Divider, 0.45);
        QCOMPARE(form.frameGeometry().y(), 70);
        QCOMPARE(form.notes2->Text(), QStringLiteral("lower"));
    }

    void aPlaceOffEveryScreenComesBackOntoThePrimary()
    {
        TestHome home;
        // An x of 30000 lies off every screen. The window is brought back onto the primary screen,
        // with its top still at 40.
        storeSettings(home, QRect(30000, 40, 500, 600), SettingsValues(), NoteFontRecordValues());
        Tnotesform form;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.intersects(form.frameGeometry()));
        QCOMPARE(form.frameGeometry().y(), 40);
    }

    void aFailedWriteIsReported()
    {
        TestHome home;
        // A folder with the settings file's name makes the write at exit fail.
        QDir().mkpath(home.settingsPath()); // a folder stands where the file must go
        QString shown;
        // The handler records both the main and the informative text, since either may hold the
        // reason.
        answerNextModal([&shown](QWidget *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                shown = box->text() + QLatin1Char('\n') + box->informativeText();
            dialog->close();
        });
        {
            // Destroying the form at the end of this scope triggers the write and the report.
            Tnotesform form;
        }
        QVERIFY2(shown.contains(QStringLiteral("Cannot save the settings")), qPrintable(shown));
        // The message names the settings file that could not be written.
        QVERIFY2(shown.contains(QStringLiteral("Quillory.ini")), qPrintable(shown));
    }
};

QTEST_MAIN(SettingsStoreTest)
#include "tst_settingsstore.moc"
