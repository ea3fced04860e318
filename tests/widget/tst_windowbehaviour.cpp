// Tray, stay on top, transparency and the start-minimised switch, on the offscreen platform
// (which has no tray host and ignores opacity: the end-to-end tests see the real thing).
#include "app/mainform.h"
#include "app/windowbehaviour.h"
#include "app/windowplacement.h"
#include "platform/registry.h"
#include "settings/settingsstore.h"
#include "support/testhome.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWindow>

class WindowBehaviourTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Settings = SettingsValues(); }

    void transparencyUsesTheLevelsAlphaAndOnlyItsLowEightBits_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("alpha");
        QTest::newRow("15") << 15 << 191;
        QTest::newRow("6") << 6 << 76;
        QTest::newRow("20") << 20 << 255;
        QTest::newRow("25") << 25 << (319 & 0xFF);
    }
    void transparencyUsesTheLevelsAlphaAndOnlyItsLowEightBits()
    {
        QFETCH(int, level);
        QFETCH(int, alpha);
        TestHome home;
        Tnotesform form;
        form.behaviour->TransparencySupported = true; // as on X11
        Settings.Transparency = level;
        form.settransparent();
        QCOMPARE(qRound(form.windowOpacity() * 255), alpha);
        form.setopaque();
        QCOMPARE(form.windowOpacity(), 1.0);
    }

    void withoutSupportTheWindowStaysOpaque()
    {
        TestHome home;
        Tnotesform form;
        QVERIFY(!form.behaviour->TransparencySupported); // offscreen cannot show opacity
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowOpacity(), 1.0);
    }

    void startMinimisedOnlyForTheFirstArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("minimised");
        QTest::newRow("upper case") << QStringList{"quillory", "-MINIMIZED"} << true;
        QTest::newRow("mixed case") << QStringList{"quillory", "-MiniMized"} << true;
        QTest::newRow("second argument") << QStringList{"quillory", "x", "-minimized"} << false;
        QTest::newRow("none") << QStringList{"quillory"} << false;
    }
    void startMinimisedOnlyForTheFirstArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, minimised);
        TestHome home;
        Tnotesform form(arguments);
        QCOMPARE(form.behaviour->StartMinimized, minimised);
        form.show();
        QCOMPARE(form.timer1->isActive(), minimised);
        QCOMPARE(form.timer1->interval(), 4);
        QTRY_COMPARE_WITH_TIMEOUT(form.isMinimized(), minimised,
                                  3000); // without a window manager: after about a second
        QTest::qWait(50);
        // Without a tray host the window minimises to the task bar; it is never hidden.
        QVERIFY(form.isVisible());
        QVERIFY(!form.notificationicon->isVisible());
        // A second showing does not minimise again.
        form.OPen2Click();
        QVERIFY(!form.isMinimized());
        QVERIFY(!form.timer1->isActive());
    }

    void trayFollowsIconInTray()
    {
        TestHome home;
        Tnotesform form;
        QVERIFY(!form.notificationicon->isVisible()); // no icon until the first minimise to the tray
        QCOMPARE(form.notificationicon->toolTip(), QStringLiteral("Quillory"));
        form.show();
        QCOMPARE(form.notificationicon->contextMenu(), form.taskpopupmenu);

        // A click on the icon brings the hidden window back.
        form.hide();
        emit form.notificationicon->activated(QSystemTrayIcon::Trigger);
        QVERIFY(form.isVisible());

        // Switched off: the icon ignores the mouse.
        Settings.IconInTray = false;
        form.ApplyTraySettings();
        QCOMPARE(form.notificationicon->contextMenu(), nullptr);
        form.hide();
        emit form.notificationicon->activated(QSystemTrayIcon::Trigger);
        QVERIFY(!form.isVisible());
    }

    void stayOnTopIsSetAtStartAndToggledOnTheSameWindow()
    {
        TestHome home;
        writeFile(home.settingsPath(), "[General]\nOnTop=1\n");
        Tnotesform form;
        QVERIFY(Settings.OnTop);
        QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWindow *window = form.windowHandle();
        QVERIFY(window->flags().testFlag(Qt::WindowStaysOnTopHint));
        const WId id = form.winId();
        const QRect place = form.geometry();
        Settings.OnTop = false;
        form.ApplyStayOnTop();
        QVERIFY(!window->flags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(form.winId(), id); // not a new native window: nothing flashes
        QCOMPARE(form.geometry(), place);
        QVERIFY(form.isVisible());
    }

    void stayOnTopOutlivesATripToTheTray()
    {
        TestHome home;
        Tnotesform form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Settings.OnTop = true; // ticked in Settings
        form.ApplyStayOnTop();
        QVERIFY(form.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        // To the tray and back: the window shows again with the widget's own flags.
        form.hide();
        form.OPen2Click();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(form.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void aStoredSizeTheWindowCannotTakeIsAskedForOnceOnly()
    {
        // Just above the minimum: with the frame counted the window cannot be that small.
        TestHome home;
        const QSize minimum(100, 60);
        writeFile(home.settingsPath(), "[General]\nLeft=100\nTop=100\nWidth=101\nHeight=61\n");
        Tnotesform form;
        QCOMPARE(form.minimumSize(), minimum);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *placement = form.findChild<WindowPlacement *>();
        QVERIFY(placement);
        QTRY_VERIFY(form.frameGeometry().size() != form.size()); // framed
        // The placement stops asking once framed, whatever it got.
        QTRY_VERIFY(placement->findChildren<QTimer *>().isEmpty());
        QCOMPARE(form.size(), minimum);
        // The user's move and resize stay.
        form.move(300, 250);
        form.resize(minimum + QSize(40, 30));
        QTest::qWait(100);
        QCOMPARE(form.pos(), QPoint(300, 250));
        QCOMPARE(form.size(), minimum + QSize(40, 30));
    }
};

QTEST_MAIN(WindowBehaviourTest)
#include "tst_windowbehaviour.moc"
