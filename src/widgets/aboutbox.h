#pragma once

#include "widgets/formposition.h"

#include <QObject>
#include <QString>

class TAboutForm;

// What the About box shows, as properties; execute builds a TAboutForm from them, shows it
// modally and frees it. Rows whose property is empty are hidden and the box closes the gap.
class TmbAboutDialog : public QObject {
    Q_OBJECT
public:
    enum TReleaseType { rtFreeware, rtShareware, rtCommercial, rtDemo };

    explicit TmbAboutDialog(QObject *parent = nullptr);

    QString Title = QStringLiteral("About this program");
    QString VersionString = QStringLiteral("v1.0");
    QString ProgramName = QStringLiteral("Program Name");
    QString AuthorName; // default: the build's author setting
    TReleaseType ReleaseType = rtFreeware;
    QString CopyrightMessage; // default: the build's copyright setting
    QString EmailAddress;     // default: the build's contact address
    QString EmailSubject;
    QString FilesLocationText = QStringLiteral("Data files location");
    QString DataPath;
    QString AdvertBtnText;
    QString AdvertURL;
    QString AdvertBtnHint = QStringLiteral("Click here to view Ferrowind on the web.");
    TPosition Position = poScreenCenter;
    int FormLeft = 0;
    int FormTop = 0;
    bool Scaled = true;
    bool ShowHint = false;
    bool AutoScroll = false;
    bool ManualScale = false;

    static QString ReleaseWord(TReleaseType type);

    // Shows the box modally; true when it was closed with OK.
    bool execute();

    // Steps 1 to 12 of execute: the filled form, not yet shown (the caller owns it).
    TAboutForm *CreateFilledForm(QWidget *parent);

signals:
    // The filled form, just before it is shown (for tests and diagnostics).
    void formReady(TAboutForm *form);
};
