// The About box: what execute shows and hides, the heights and places that follow, the path
// box's arrows, the advert button, and where the main window's command puts the box; the help
// command.
#include "app/appicon.h"
#include "app/mainform.h"
#include "settings/settingsstore.h"
#include "storage/datapaths.h"
#include "support/testhome.h"
#include "support/urlrecorder.h"
#include "widgets/aboutbox.h"
#include "widgets/aboutform.h"
#include "widgets/helpwindow.h"
#include "widgets/urllabel.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <memory>

// Each test fills an About form through CreateFilledForm and checks its texts, visibility and
// geometry. The last group drives the main window's about and help commands, answering their modal
// boxes through answerNextModal and catching opened URLs with UrlRecorder.
class AboutTest : public QObject {
    Q_OBJECT
private:
    // The main window's configuration of the box.
    static void configureAsProgram(TmbAboutDialog &dialog)
    {
        dialog.ProgramName = QStringLiteral("Quillory");
        dialog.VersionString = QStringLiteral("v1.45");
        dialog.AuthorName = QStringLiteral("A. Author");
        dialog.CopyrightMessage = QStringLiteral("Copyright (c) 2026");
        dialog.EmailAddress = QStringLiteral("notes@example.org");
    }
    // CreateFilledForm returns a raw pointer; wrapping it deletes the form when the test ends.
    static std::unique_ptr<TAboutForm> fill(TmbAboutDialog &dialog)
    {
        return std::unique_ptr<TAboutForm>(dialog.CreateFilledForm(nullptr));
    }

private slots:
    // Runs before every test. It resets the global settings and the maker's pages and address,
    // because makersDetailsAreBuildSettings clears them and the other tests expect the example
    // values.
    void init()
    {
        Settings = SettingsValues();
        TAboutForm::Maker() = {QStringLiteral("https://example.org/software"), QStringLiteral("https://example.org/"),
                               QStringLiteral("notes@example.org")};
    }

    // Values of a newly constructed dialog, before any field is set.
    void defaults()
    {
        TmbAboutDialog dialog;
        QCOMPARE(dialog.Title, QStringLiteral("About this program"));
        QCOMPARE(dialog.VersionString, QStringLiteral("v1.0"));
        QCOMPARE(dialog.ProgramName, QStringLiteral("Program Name"));
        QCOMPARE(dialog.ReleaseType, TmbAboutDialog::rtFreeware);
        QCOMPARE(dialog.FilesLocationText, QStringLiteral("Data files location"));
        QCOMPARE(dialog.AdvertBtnHint, QStringLiteral("Click here to view Ferrowind on the web."));
        QCOMPARE(dialog.Position, poScreenCenter);
        QVERIFY(dialog.Scaled && !dialog.ShowHint && !dialog.AutoScroll && !dialog.ManualScale);
        QVERIFY(dialog.DataPath.isEmpty() && dialog.AdvertBtnText.isEmpty() && dialog.EmailSubject.isEmpty());
    }

    // With neither a data path nor advert text, the box is 265 high, 94 less than the 359 of a box
    // with both rows. The separator at 214 and the OK button at 224 are 10 pixels apart.
    void theProgramsBoxIs94PixelsLower()
    {
        TmbAboutDialog dialog;
        configureAsProgram(dialog);
        auto form = fill(dialog);
        QCOMPARE(form->windowTitle(), QStringLiteral("About this program"));
        QCOMPARE(form->productname->text(), QStringLiteral("Quillory"));
        QCOMPARE(form->version->text(), QStringLiteral("v1.45"));
        QCOMPARE(form->softwaretypelabel->text(), QStringLiteral("Freeware by A. Author"));
        QCOMPARE(form->copyrightlabel->text(), QStringLiteral("Copyright (c) 2026"));
        QCOMPARE(form->emaillabel->EmailAddress(), QStringLiteral("notes@example.org"));
        QCOMPARE(form->height(), 265);
        QCOMPARE(form->width(), 377);
        QCOMPARE(form->Bevel1->y(), 214);
        QCOMPARE(form->OKButton->y(), 224);
        for (QWidget *hidden : {static_cast<QWidget *>(form->pathedit), static_cast<QWidget *>(form->datalocationlabel),
                                form->UpDown1, static_cast<QWidget *>(form->advertbtn)})
            QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
        for (QWidget *shown : {static_cast<QWidget *>(form->version), static_cast<QWidget *>(form->copyrightlabel),
                               static_cast<QWidget *>(form->emaillabel), static_cast<QWidget *>(form->Label3)})
            QVERIFY2(!shown->isHidden(), qPrintable(shown->objectName()));
    }

    // Worked numbers: the path row adds 50 and the advert row adds 44. So neither gives 265,
    // advert only gives 265 + 44 = 309, path only gives 265 + 50 = 315, and both give 359. The
    // advert button sits at 221, or 50 lower at 271 when the path row is above it. OK always stays
    // 10 below the separator.
    void rowsHideAndTheBoxShrinks_data()
    {
        QTest::addColumn<QString>("dataPath");
        QTest::addColumn<QString>("advertText");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("advertTop");
        QTest::addColumn<int>("bevelTop");
        QTest::addColumn<int>("okTop");
        QTest::newRow("both rows") << "/home/u/.local/share/Marrowby/quillory/"
                                   << "Visit us" << 359 << 271 << 308 << 318;
        QTest::newRow("no data path") << ""
                                      << "Visit us" << 309 << 221 << 258 << 268;
        QTest::newRow("no advert") << "/data/"
                                   << "" << 315 << 271 << 264 << 274;
        QTest::newRow("advert of blanks is none") << "/data/"
                                                  << "   " << 315 << 271 << 264 << 274;
        QTest::newRow("neither") << ""
                                 << "" << 265 << 221 << 214 << 224;
    }
    // The path edit, its arrows and its label hide together when the path is empty. The advert
    // button hides when its text is empty after trimming, so a text of blanks counts as no advert.
    void rowsHideAndTheBoxShrinks()
    {
        QFETCH(QString, dataPath);
        QFETCH(QString, advertText);
        QFETCH(int, height);
        QFETCH(int, advertTop);
        QFETCH(int, bevelTop);
        QFETCH(int, okTop);
        TmbAboutDialog dialog;
        dialog.DataPath = dataPath;
        dialog.AdvertBtnText = advertText;
        auto form = fill(dialog);
        QCOMPARE(form->height(), height);
        QCOMPARE(form->advertbtn->y(), advertTop);
        QCOMPARE(form->Bevel1->y(), bevelTop);
        QCOMPARE(form->OKButton->y(), okTop);
        QCOMPARE(form->pathedit->isHidden(), dataPath.isEmpty());
        QCOMPARE(form->UpDown1->isHidden(), dataPath.isEmpty());
        QCOMPARE(form->datalocationlabel->isHidden(), dataPath.isEmpty());
        QCOMPARE(form->advertbtn->isHidden(), advertText.trimmed().isEmpty());
        // datapath keeps the value even when it is empty; the edit's text is compared only when
        // the edit is shown.
        QCOMPARE(form->datapath, dataPath);
        if (!dataPath.isEmpty())
            QCOMPARE(form->pathedit->text(), dataPath);
        // The label is the default FilesLocationText with a colon added, whether or not the row is
        // visible.
        QCOMPARE(form->datalocationlabel->text(), QStringLiteral("Data files location:"));
    }

    // Blank or empty values hide only their own value lines; the headings and the rows above them
    // stay where they are.
    void emptyValuesHideTheirLines()
    {
        TmbAboutDialog dialog;
        dialog.VersionString = QStringLiteral("   ");
        dialog.CopyrightMessage = QStringLiteral(" ");
        dialog.EmailAddress.clear();
        auto form = fill(dialog);
        QVERIFY(form->version->isHidden());
        QVERIFY(form->copyrightlabel->isHidden());
        QVERIFY(form->emaillabel->isHidden());
        QVERIFY(!form->Label3->isHidden()); // the "Email:" heading stays
        // the other rows keep their places
        QCOMPARE(form->softwaretypelabel->y(), 62);
        QCOMPARE(form->Label3->y(), 147);
    }

    // The two page labels take their text and URL from TAboutForm::Maker(), not from the dialog.
    // The dialog's EmailSubject reaches the email label.
    void makersDetailsAreBuildSettings()
    {
        TmbAboutDialog dialog;
        dialog.EmailAddress = QStringLiteral("notes@example.org");
        dialog.EmailSubject = QStringLiteral("Quillory notes");
        auto form = fill(dialog);
        QCOMPARE(form->pagelabel->text(), QStringLiteral("https://example.org/software"));
        QCOMPARE(form->pagelabel->URL(), QStringLiteral("https://example.org/software"));
        QCOMPARE(form->page2label->URL(), QStringLiteral("https://example.org/"));
        QCOMPARE(form->emaillabel->text(), QStringLiteral("notes@example.org")); // the caption as designed
        QCOMPARE(form->emaillabel->EmailSubject(), QStringLiteral("Quillory notes"));
        QCOMPARE(form->Label1->text(), QStringLiteral("Software page:"));
        QCOMPARE(form->Label2->text(), QStringLiteral("Philosophy page:"));
        QCOMPARE(form->Label3->text(), QStringLiteral("Email:"));

        // A build without pages and address shows no headings over empty lines.
        TAboutForm::Maker() = {};
        // The same dialog filled again after Maker() has been cleared, so only the build details
        // differ from the first form.
        auto bare = fill(dialog);
        for (QWidget *row : {static_cast<QWidget *>(bare->Label1), static_cast<QWidget *>(bare->pagelabel),
                             static_cast<QWidget *>(bare->Label2), static_cast<QWidget *>(bare->page2label),
                             static_cast<QWidget *>(bare->Label3), static_cast<QWidget *>(bare->emaillabel)})
            QVERIFY2(row->isHidden(), qPrintable(row->objectName()));
        // The two empty rows close up: the copyright line is followed by the separator.
        QCOMPARE(bare->height(), 265 - 2 * TAboutForm::LinkRowHeight);
        QCOMPARE(bare->Bevel1->y(), 214 - 2 * TAboutForm::LinkRowHeight);
        QCOMPARE(bare->OKButton->y(), 224 - 2 * TAboutForm::LinkRowHeight);
        QVERIFY(bare->Bevel1->y() - (bare->copyrightlabel->y() + bare->copyrightlabel->height()) < 40);
    }

    void copyrightLineNamesAYearAndAHolder()
    {
        // A year and a holder, never the bare "Copyright (c)" of earlier builds.
        const TmbAboutDialog dialog;
        // \S.* requires at least one non-blank character after the four-digit year and its space.
        QVERIFY2(QRegularExpression(QStringLiteral("^Copyright \\(c\\) \\d{4} \\S.*")).match(dialog.CopyrightMessage).hasMatch(),
                 qPrintable(dialog.CopyrightMessage));
    }

    // Each release type gives the word placed before " by " and the author; commercial gives
    // "Software".
    void releaseLine_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("line");
        QTest::newRow("freeware") << int(TmbAboutDialog::rtFreeware) << "Freeware by Someone";
        QTest::newRow("shareware") << int(TmbAboutDialog::rtShareware) << "Shareware by Someone";
        QTest::newRow("commercial") << int(TmbAboutDialog::rtCommercial) << "Software by Someone";
        QTest::newRow("demo") << int(TmbAboutDialog::rtDemo) << "Demo by Someone";
    }
    // The type is stored as int in the data table and cast back to the enum here.
    void releaseLine()
    {
        QFETCH(int, type);
        QFETCH(QString, line);
        TmbAboutDialog dialog;
        dialog.ReleaseType = static_cast<TmbAboutDialog::TReleaseType>(type);
        dialog.AuthorName = QStringLiteral("Someone");
        QCOMPARE(fill(dialog)->softwaretypelabel->text(), line);
    }

    // Without AdvertURL the button shows but is disabled and has no tooltip. With a URL it is
    // enabled and shows the default AdvertBtnHint as its tooltip, and a click hands the URL to the
    // shell opener.
    void advertButton()
    {
        // The recorder is created first, so the click's URL is recorded instead of opened.
        UrlRecorder recorder;
        TmbAboutDialog noUrl;
        noUrl.AdvertBtnText = QStringLiteral("Our other programs");
        auto disabled = fill(noUrl);
        QVERIFY(!disabled->advertbtn->isEnabled());
        QVERIFY(disabled->advertbtn->toolTip().isEmpty());

        TmbAboutDialog withUrl;
        withUrl.AdvertBtnText = QStringLiteral("Our other programs");
        withUrl.AdvertURL = QStringLiteral("https://example.org/programs");
        auto form = fill(withUrl);
        QVERIFY(form->advertbtn->isEnabled());
        QCOMPARE(form->advertbtn->text(), QStringLiteral("Our other programs"));
        QCOMPARE(form->advertbtn->toolTip(), QStringLiteral("Click here to view Ferrowind on the web."));
        QCOMPARE(form->advertURL, QStringLiteral("https://example.org/programs"));
        form->advertbtn->click();
        QCOMPARE(recorder.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/programs"))});
    }

    // The Next arrow puts the caret at the end of the path and the Previous arrow puts it back at
    // 0, while the edit itself stays read-only.
    void arrowsMoveThePathCaret()
    {
        TmbAboutDialog dialog;
        dialog.DataPath = QStringLiteral("/home/someone/a/rather/long/folder/name/for/the/notes/Marrowby/quillory/");
        auto form = fill(dialog);
        form->show();
        form->upDownNext->click();
        QCOMPARE(form->pathedit->cursorPosition(), dialog.DataPath.length());
        form->upDownPrevious->click();
        QCOMPARE(form->pathedit->cursorPosition(), 0);
        QVERIFY(form->pathedit->isReadOnly());
    }

    // ManualScale is expected to turn hints on and Scaled and AutoScroll off; the width stays 377
    // because the scale factor is 1.
    void manualScaleTurnsHintsOnAndPlatformScalingOff()
    {
        TmbAboutDialog dialog;
        dialog.ManualScale = true;
        auto form = fill(dialog);
        QVERIFY(form->ShowHint);
        QVERIFY(!form->Scaled);
        QVERIFY(!form->AutoScroll);
        QCOMPARE(form->width(), 377); // 96 dpi: factor 1
    }

    // Way 0 clicks OK, 1 presses Return and 2 presses Escape; only the first two should make
    // execute return true.
    void executeShowsModallyAndEveryWayCloses_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("OK button") << 0;
        QTest::newRow("Enter") << 1;
        QTest::newRow("Esc") << 2;
    }
    void executeShowsModallyAndEveryWayCloses()
    {
        QFETCH(int, way);
        TmbAboutDialog dialog;
        QPointer<TAboutForm> shown;
        // formReady gives the test the form before it is shown, so the answer can check that the
        // active modal widget is that form. The QPointer turns null when the form is deleted, and
        // the last check relies on that.
        connect(&dialog, &TmbAboutDialog::formReady, this, [&shown](TAboutForm *form) { shown = form; });
        bool wasModal = false;
        // The answer must be set up before execute(), which blocks in the modal loop until the
        // answer closes the box.
        answerNextModal([&](QWidget *box) {
            wasModal = box == shown.data();
            auto *form = static_cast<TAboutForm *>(box);
            if (way == 0)
                form->OKButton->click();
            else
                QTest::keyClick(box, way == 1 ? Qt::Key_Return : Qt::Key_Escape);
        });
        const bool ok = dialog.execute();
        QVERIFY(wasModal);
        QCOMPARE(ok, way < 2);
        QVERIFY(shown.isNull()); // freed after use
    }

    // The window's outer geometry is 100, 50, 600 by 500. The box's top-left is expected at (400,
    // 150), and 400 is the window's horizontal middle, 100 + 600 / 2.
    void aboutCommandOpensTheBoxBelowTheWindowsMiddle()
    {
        TestHome home;
        Tnotesform form;
        form.setOuterGeometry(100, 50, 600, 500);
        QPoint place;
        QString versionLine;
        int height = 0;
        answerNextModal([&](QWidget *box) {
            place = box->pos();
            versionLine = static_cast<TAboutForm *>(box)->version->text();
            height = box->height();
            static_cast<QDialog *>(box)->accept();
        });
        form.abtClick();
        QCOMPARE(place, QPoint(400, 150));
        QCOMPARE(versionLine, QStringLiteral("v1.45"));
        QCOMPARE(height, 265);
        // After the command, the dialog's Position is poDesigned instead of the default
        // poScreenCenter.
        QCOMPARE(form.mbAboutDialog1->Position, poDesigned);

        // Over a minimised window (or one in the tray) the box stands alone: a window manager
        // would hide it with its owner while it blocks the program.
        form.show();
        // This non-null marker value tells a box with no parent apart from an answer that never
        // ran.
        QWidget *owner = reinterpret_cast<QWidget *>(1);
        answerNextModal([&](QWidget *box) {
            owner = box->parentWidget();
            static_cast<QDialog *>(box)->accept();
        });
        form.abtClick();
        // A shown window owns the box; once the window is minimised, the box gets no parent.
        QCOMPARE(owner, &form);
        form.showMinimized();
        answerNextModal([&](QWidget *box) {
            owner = box->parentWidget();
            static_cast<QDialog *>(box)->accept();
        });
        form.abtClick();
        QCOMPARE(owner, nullptr);

        // Both menus lead to it.
        QCOMPARE(form.abt->text(), QStringLiteral("About this program"));
        bool opened = false;
        answerNextModal([&](QWidget *box) {
            opened = box->windowTitle() == QStringLiteral("About this program");
            static_cast<QDialog *>(box)->reject();
        });
        form.about->trigger();
        QVERIFY(opened);
    }

    // The icon is expected to hold seven sizes from 16 to 256. Each pixmap must come out at
    // exactly the requested size and be opaque at its centre. The main window's tray icon must
    // also get a non-null icon.
    void programIconInEverySize()
    {
        const QIcon icon = QuilloryIcon();
        QCOMPARE(icon.availableSizes().size(), 7);
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            const QImage image = icon.pixmap(size, size).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            QVERIFY2(image.pixelColor(size / 2, size / 2).alpha() == 255, "drawn, not blank, in the middle");
        }
        TestHome home;
        Tnotesform form;
        QVERIFY(!form.notificationicon->icon().isNull());
    }

    void helpOpensThePageBesideTheProgram_data()
    {
        QTest::addColumn<bool>("trailingSeparator");
        QTest::newRow("folder ends with a separator") << true;
        QTest::newRow("folder without one") << false;
    }
    // The help page beside the program must be found whether or not ExeFolder ends in '/', so that
    // joining the paths neither doubles nor drops the separator.
    void helpOpensThePageBesideTheProgram()
    {
        QFETCH(bool, trailingSeparator);
        TestHome home;
        Tnotesform form;
        const QString folder = home.path() + QStringLiteral("/program folder");
        writeFile(folder + QStringLiteral("/quillory help.html"), "<html></html>");
        // ExeFolder is global. It is restored right after the call, before any check can fail and
        // return early, so later tests see the real folder.
        const QString saved = datapaths::ExeFolder;
        datapaths::ExeFolder = trailingSeparator ? folder + QLatin1Char('/') : folder;
        UrlRecorder recorder;
        form.helpClick();
        datapaths::ExeFolder = saved;
        QCOMPARE(recorder.urls.size(), 1);
        QCOMPARE(recorder.urls[0], QUrl::fromLocalFile(folder + QStringLiteral("/quillory help.html")));
    }

    // This recorder lacks "file", so it calls the failure callback for the page's file URL. The
    // form then shows the page in a HelpWindow of its own, titled from the page's <title> element,
    // and shows no message box.
    void helpWithoutAViewerShowsThePageInAWindowOfItsOwn()
    {
        // No opener for file links, as on a desktop without a browser: the opener refuses them.
        TestHome home;
        UrlRecorder webOnly({"http", "https", "ftp", "mailto"});
        Tnotesform form;
        const QString folder = home.path() + QStringLiteral("/program folder/");
        writeFile(folder + QStringLiteral("quillory help.html"),
                  "<html><head><title>Quillory Help</title></head><body><h1>Keys</h1><p>Ctrl+Z undoes.</p>"
                  "<a href=\"#top\">top</a></body></html>");
        const QString saved = datapaths::ExeFolder;
        datapaths::ExeFolder = folder;
        QStringList said;
        // The 600 ms timeout is shorter than the 700 ms wait below, so any message box shown after
        // helpClick would be answered and recorded before said is checked.
        answerNextModal([&said](QWidget *box) {
            said << static_cast<QMessageBox *>(box)->text();
            static_cast<QDialog *>(box)->accept();
        }, 600);
        form.helpClick();
        datapaths::ExeFolder = saved;
        auto *window = form.findChild<HelpWindow *>();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Quillory Help"));
        QVERIFY(window->browser->toPlainText().contains(QStringLiteral("Ctrl+Z undoes.")));
        QTest::qWait(700);
        QVERIFY2(said.isEmpty(), qPrintable(said.join('|'))); // no message instead of the page
        // A second F1 brings back the same window.
        window->close();
        datapaths::ExeFolder = folder;
        form.helpClick();
        datapaths::ExeFolder = saved;
        QCOMPARE(form.findChildren<HelpWindow *>().size(), 1);
        QVERIFY(window->isVisible());
    }

    // With no help file in the folder, the opener is never called. A message box gives "Cannot
    // find the help file" as its text and the full expected path as its informative text.
    void missingHelpPageIsSaid()
    {
        TestHome home;
        Tnotesform form;
        const QString saved = datapaths::ExeFolder;
        datapaths::ExeFolder = home.path() + QStringLiteral("/empty/");
        UrlRecorder recorder;
        QString said;
        answerNextModal([&](QWidget *box) {
            auto *message = qobject_cast<QMessageBox *>(box);
            if (message)
                said = message->text() + QLatin1Char('|') + message->informativeText();
            static_cast<QDialog *>(box)->accept();
        });
        form.helpClick();
        datapaths::ExeFolder = saved;
        QVERIFY(recorder.urls.isEmpty());
        QCOMPARE(said, QStringLiteral("Cannot find the help file|") + home.path() +
                           QStringLiteral("/empty/quillory help.html"));
    }
};

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
