// The link label: its looks, the caption rule, hovering, and what a click opens.
#include "support/urlrecorder.h"
#include "widgets/urllabel.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

// Each slot builds its own labels, so nothing carries over between slots; what the desktop is
// asked to open is read from a UrlRecorder's urls list.
class UrlLabelTest : public QObject {
    Q_OBJECT
private:
    // Sends the enter event straight to the label, with its local, scene and global positions all
    // at (2, 2) inside it, so hover is tested without a real pointer or a shown window.
    static void hover(TURLLabel &label)
    {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(&label, &enter);
    }
    // The counterpart of hover: a bare Leave event, after which the label must drop everything
    // hovering changed.
    static void leave(TURLLabel &label)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&label, &event);
    }

private slots:
    // These defaults are the baseline that hoverUnderlinesAndRecolours expects the label to return
    // to after the pointer leaves.
    void looksLikeALink()
    {
        TURLLabel label;
        QCOMPARE(label.fontColor(), QColor(56, 121, 190));
        QCOMPARE(label.HighlightFontColor(), QColor(Qt::red));
        QVERIFY(label.ColorChange());
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!label.font().underline());
    }

    // Three cases: an empty caption follows the URL; a caption equal to the object name counts as
    // unset and is replaced too; any other caption is kept while the URL is still stored.
    void captionFollowsTheUrlOnlyWhileUnset()
    {
        TURLLabel fresh;
        fresh.setURL(QStringLiteral("https://example.org/a"));
        QCOMPARE(fresh.text(), QStringLiteral("https://example.org/a"));

        TURLLabel named;
        named.setObjectName(QStringLiteral("pagelabel"));
        named.setText(QStringLiteral("pagelabel"));
        named.setURL(QStringLiteral("https://example.org/b"));
        QCOMPARE(named.text(), QStringLiteral("https://example.org/b"));

        TURLLabel designed;
        designed.setText(QStringLiteral("Our page"));
        designed.setURL(QStringLiteral("https://example.org/c"));
        QCOMPARE(designed.text(), QStringLiteral("Our page"));
        QCOMPARE(designed.URL(), QStringLiteral("https://example.org/c"));
    }

    // In both rows the underline comes and goes; only the colour shown while hovering depends on
    // the switch.
    void hoverUnderlinesAndRecolours_data()
    {
        QTest::addColumn<bool>("colorChange");
        QTest::newRow("colour change on") << true;
        QTest::newRow("colour change off") << false;
    }
    void hoverUnderlinesAndRecolours()
    {
        QFETCH(bool, colorChange);
        TURLLabel label;
        label.setColorChange(colorChange);
        label.setHighlightFontColor(Qt::green);
        // The spy proves one mouseEntered signal for one enter event.
        QSignalSpy entered(&label, &TURLLabel::mouseEntered);
        hover(label);
        QCOMPARE(entered.count(), 1);
        QVERIFY(label.font().underline());
        // With colour change off, the link colour stays even though a highlight colour was set.
        QCOMPARE(label.fontColor(), colorChange ? QColor(Qt::green) : QColor(56, 121, 190));
        leave(label);
        QVERIFY(!label.font().underline());
        // After leaving, the link colour comes back in both rows, never the highlight.
        QCOMPARE(label.fontColor(), QColor(56, 121, 190));
    }

    // Read across the rows, an address is used when it has a dot somewhere and starts with neither
    // @ nor a dot; otherwise the URL is used, and an empty string means nothing to open.
    void clickTargets_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("target");
        // The subject follows "?subject=" with its space kept as is, not percent-encoded.
        QTest::newRow("address with a two-word subject") << "a@b.cd"
                                                         << ""
                                                         << "two words"
                                                         << "mailto:a@b.cd?subject=two words";
        QTest::newRow("address without subject") << "me@example.org"
                                                 << "https://example.org"
                                                 << ""
                                                 << "mailto:me@example.org";
        QTest::newRow("dot before the at sign counts") << "first.last@host"
                                                       << ""
                                                       << ""
                                                       << "mailto:first.last@host";
        QTest::newRow("address beginning with @ falls back to the URL") << "@b.cd"
                                                                        << "https://example.org"
                                                                        << "x"
                                                                        << "https://example.org";
        QTest::newRow("address beginning with a dot falls back to the URL") << ".a@b"
                                                                            << "https://example.org"
                                                                            << ""
                                                                            << "https://example.org";
        // "a@bcd" has no dot, so it is not taken as an address, and with no URL to fall back on
        // the target is empty.
        QTest::newRow("address without a dot, no URL") << "a@bcd"
                                                       << ""
                                                       << ""
                                                       << "";
        // A URL field holding an address is treated like the address field, subject included.
        QTest::newRow("URL that is an address") << ""
                                                << "info@example.org"
                                                << "hi there"
                                                << "mailto:info@example.org?subject=hi there";
        // ClickTarget returns a scheme-less URL unchanged; the http scheme expected in
        // clickOpensThroughTheDesktop appears only when the click opens it.
        QTest::newRow("URL without scheme passes unchanged") << ""
                                                             << "www.example.org"
                                                             << ""
                                                             << "www.example.org";
        // A subject alone gives nothing to open.
        QTest::newRow("nothing to open") << ""
                                         << ""
                                         << "subject"
                                         << "";
    }
    void clickTargets()
    {
        QFETCH(QString, email);
        QFETCH(QString, url);
        QFETCH(QString, subject);
        QFETCH(QString, target);
        // ClickTarget is static, so the rule is checked with no widget and nothing opened.
        QCOMPARE(TURLLabel::ClickTarget(email, url, subject), target);
    }

    // The recorder's list grows only when something is opened, so its size counts the openings
    // across all four labels while the spies count clicks.
    void clickOpensThroughTheDesktop()
    {
        UrlRecorder recorder;
        TURLLabel label;
        // Sized so the click, which lands at the widget's centre by default, falls on the label.
        label.resize(100, 16);
        label.setEmailAddress(QStringLiteral("a@b.cd"));
        label.setEmailSubject(QStringLiteral("two words"));
        QSignalSpy clicked(&label, &TURLLabel::clicked);
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(recorder.urls.size(), 1);
        QCOMPARE(recorder.urls[0].scheme(), QStringLiteral("mailto"));
        QCOMPARE(recorder.urls[0].toString(), QStringLiteral("mailto:a@b.cd?subject=two words"));

        // A URL without a scheme goes out as a web address, never as a local file or program.
        TURLLabel web;
        web.resize(100, 16);
        web.setURL(QStringLiteral("www.example.org"));
        QTest::mouseClick(&web, Qt::LeftButton);
        QCOMPARE(recorder.urls.size(), 2);
        QCOMPARE(recorder.urls[1], QUrl(QStringLiteral("http://www.example.org")));

        TURLLabel local;
        local.resize(100, 16);
        local.setURL(QStringLiteral("file:///usr/bin/xterm"));
        QTest::mouseClick(&local, Qt::LeftButton);
        // The file URL was not opened: the recorder still holds only the two earlier entries.
        QCOMPARE(recorder.urls.size(), 2);

        // Nothing set: the click is reported, nothing is opened.
        TURLLabel empty;
        empty.resize(100, 16);
        QSignalSpy emptyClicked(&empty, &TURLLabel::clicked);
        QTest::mouseClick(&empty, Qt::LeftButton);
        QCOMPARE(emptyClicked.count(), 1);
        // The empty label still emits clicked, yet the recorder holds two entries, as before.
        QCOMPARE(recorder.urls.size(), 2);
    }
};

// Supplies main and the application object the widgets need; the moc include below is needed
// because this Q_OBJECT class is declared in the .cpp.
QTEST_MAIN(UrlLabelTest)
#include "tst_urllabel.moc"
