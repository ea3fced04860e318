#pragma once

#include "widgets/formposition.h"

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TURLLabel;

// The About box's form: program name, version, release and copyright lines, the maker's two
// pages and e-mail address, the data folder row and an advert button, laid out for 96 dots per
// inch. TmbAboutDialog fills it, hides the rows it does not need and shows it.
class TAboutForm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool Scaled MEMBER Scaled)
    Q_PROPERTY(bool AutoScroll MEMBER AutoScroll)
    Q_PROPERTY(bool ShowHint MEMBER ShowHint)
    Q_PROPERTY(int Position MEMBER Position)
public:
    explicit TAboutForm(QWidget *parent = nullptr);

    // Designed client size.
    static constexpr int DesignWidth = 377;
    static constexpr int DesignHeight = 359;
    // Height of a row of links (pages, e-mail): what the box loses when one is left empty.
    static constexpr int LinkRowHeight = 43;

    // The maker's pages and contact address that the form shows: build-time settings.
    struct MakerDetails {
        QString softwarePage;
        QString homePage;
        QString contactAddress;
    };
    static MakerDetails &Maker();

    QString datapath;
    QString advertURL;
    bool Scaled = true;      // scale the 96-dpi design to the screen's resolution when shown
    bool AutoScroll = false; // kept for the scaling checks; the box is sized to its content
    bool ShowHint = false;   // whether the controls' hints (tool tips) show
    int Position = poScreenCenter;

    QLabel *productname = nullptr;
    QLabel *version = nullptr;
    QLabel *softwaretypelabel = nullptr;
    QLabel *copyrightlabel = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    TURLLabel *pagelabel = nullptr;
    TURLLabel *page2label = nullptr;
    QLabel *Label3 = nullptr;
    TURLLabel *emaillabel = nullptr;
    QLabel *datalocationlabel = nullptr;
    QWidget *UpDown1 = nullptr;
    QToolButton *upDownPrevious = nullptr;
    QToolButton *upDownNext = nullptr;
    QLineEdit *pathedit = nullptr;
    QPushButton *advertbtn = nullptr;
    QFrame *Bevel1 = nullptr;
    QPushButton *OKButton = nullptr;

    void OKButtonClick();
    void advertbtnClick();
    // The next (right) arrow puts the caret after the path's end, the previous (left) at its start.
    void UpDown1Click(bool next);

    // Moves a control up by dy pixels.
    static void MoveUp(QWidget *control, int dy);
    // Shrinks the client height by dy pixels.
    void ShrinkBy(int dy);
    // Centres the form when Position asks for it, once its size is final (a designed position
    // is set when the form is filled).
    void PlaceForShow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
};
