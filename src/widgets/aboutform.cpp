/*
 * Builds the About box as a fixed-size dialog of absolutely placed controls at the 96-dpi design
 * coordinates. It then fills the maker's links from build settings and closes up any link row that
 * would be empty. TmbAboutDialog sets the remaining texts and flags afterwards. ShowHint is read
 * by the event filter that every child gets at construction and decides whether tool tips appear.
 * MoveUp and ShrinkBy are the two steps every row removal uses, and PlaceForShow runs last, once
 * the size is final.
 */
#include "widgets/aboutform.h"

#include "platform/colors.h"
#include "platform/log.h"
#include "platform/shell.h"
#include "widgets/urllabel.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <utility>

#ifndef QUILLORY_SOFTWARE_PAGE
#define QUILLORY_SOFTWARE_PAGE ""
#endif
#ifndef QUILLORY_HOME_PAGE
#define QUILLORY_HOME_PAGE ""
#endif
#ifndef QUILLORY_CONTACT_EMAIL
#define QUILLORY_CONTACT_EMAIL ""
#endif

namespace {

// Tahoma where it exists; otherwise a face of Arial's metrics, so the designed widths hold.
QFont designFont(const QString &family, int pixels, bool bold = false)
{
    // setFamilies tries the faces in order, so the design face wins where it is installed and the
    // fallbacks only fill in.
    QFont font;
    font.setFamilies(
        {family, QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

template <typename T> T *control(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel *label(QWidget *parent, const char *name, int left, int top, int width, int height, const QFont &font,
              Qt::Alignment alignment, const QString &text = QString())
{
    auto *l = control<QLabel>(parent, name, left, top, width, height);
    l->setFont(font);
    // AlignTop is always added, so the text sits at the top of its designed box whatever the
    // vertical space.
    l->setAlignment(alignment | Qt::AlignTop);
    l->setText(text);
    return l;
}

TURLLabel *link(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *l = control<TURLLabel>(parent, name, left, top, width, height);
    l->setFont(designFont(QStringLiteral("Tahoma"), 13));
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return l;
}

} // namespace

TAboutForm::TAboutForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setFixedSize(DesignWidth, DesignHeight);
    QPalette face = palette();
    face.setColor(QPalette::Window, colors::toQColor(colors::clBtnFace));
    setPalette(face);
    setAutoFillBackground(true);

    const QFont tahoma12 = designFont(QStringLiteral("Tahoma"), 12);
    const QFont tahoma12Bold = designFont(QStringLiteral("Tahoma"), 12, true);
    const Qt::Alignment centred = Qt::AlignHCenter;

    productname = label(this, "productname", 17, 10, 337, 31, designFont(QStringLiteral("Arial"), 24), centred);
    version = label(this, "version", 82, 40, 199, 16, designFont(QStringLiteral("Arial"), 13), centred);
    softwaretypelabel = label(this, "softwaretypelabel", 8, 62, 345, 19, tahoma12, centred);
    copyrightlabel = label(this, "copyrightlabel", 8, 80, 345, 20, tahoma12, centred);
    Label1 = label(this, "Label1", 47, 104, 95, 14, tahoma12Bold, Qt::AlignLeft, QStringLiteral("Software page:"));
    Label2 = label(this, "Label2", 228, 104, 105, 14, tahoma12Bold, Qt::AlignLeft, QStringLiteral("Philosophy page:"));
    pagelabel = link(this, "pagelabel", 8, 122, 169, 16);
    page2label = link(this, "page2label", 183, 122, 186, 16);
    Label3 = label(this, "Label3", 171, 147, 35, 14, tahoma12Bold, Qt::AlignLeft, QStringLiteral("Email:"));
    emaillabel = link(this, "emaillabel", 8, 165, 361, 16);
    datalocationlabel = label(this, "datalocationlabel", 25, 214, 103, 14, tahoma12, Qt::AlignLeft);

    UpDown1 = control<QWidget>(this, "UpDown1", 317, 215, 32, 18);
    upDownPrevious = control<QToolButton>(UpDown1, "UpDown1Previous", 0, 0, 16, 18);
    upDownPrevious->setArrowType(Qt::LeftArrow);
    upDownNext = control<QToolButton>(UpDown1, "UpDown1Next", 16, 0, 16, 18);
    upDownNext->setArrowType(Qt::RightArrow);
    upDownPrevious->setFocusPolicy(Qt::TabFocus);
    upDownNext->setFocusPolicy(Qt::TabFocus);
    // Arrows say nothing to a screen reader.
    upDownPrevious->setAccessibleName(QStringLiteral("Start of the path"));
    upDownNext->setAccessibleName(QStringLiteral("End of the path"));
    connect(upDownPrevious, &QToolButton::clicked, this, [this] { UpDown1Click(false); });
    connect(upDownNext, &QToolButton::clicked, this, [this] { UpDown1Click(true); });

    pathedit = control<QLineEdit>(this, "pathedit", 25, 233, 325, 22);
    pathedit->setReadOnly(true);
    datalocationlabel->setBuddy(pathedit); // names the field for assistive technology
    pathedit->setFont(tahoma12);
    QPalette dark = pathedit->palette();
    dark.setColor(QPalette::Base, QColor(57, 55, 54));
    dark.setColor(QPalette::Text, QColor(184, 182, 179));
    pathedit->setPalette(dark);

    advertbtn = control<QPushButton>(this, "advertbtn", 17, 271, 341, 26);
    advertbtn->setFont(designFont(QStringLiteral("Arial"), 13, true));
    advertbtn->setAutoDefault(false);
    connect(advertbtn, &QPushButton::clicked, this, &TAboutForm::advertbtnClick);

    Bevel1 = control<QFrame>(this, "Bevel1", 1, 308, 373, 9);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    OKButton = control<QPushButton>(this, "OKButton", 142, 318, 92, 31);
    OKButton->setText(QStringLiteral("OK"));
    OKButton->setDefault(true); // Enter; Esc and the close box reject the dialog
    connect(OKButton, &QPushButton::clicked, this, &TAboutForm::OKButtonClick);

    setTabOrder(upDownPrevious, upDownNext);
    setTabOrder(upDownNext, pathedit);
    setTabOrder(pathedit, advertbtn);
    setTabOrder(advertbtn, OKButton);
    OKButton->setFocus(); // Enter closes the box, whatever Tab reaches first

    // The maker's pages and address are build-time settings of the form.
    pagelabel->setText(Maker().softwarePage);
    pagelabel->setURL(Maker().softwarePage);
    page2label->setText(Maker().homePage);
    page2label->setURL(Maker().homePage);
    emaillabel->setText(Maker().contactAddress);
    // A page or address this build has none of leaves no heading over an empty line.
    for (auto [heading, link] :
         {std::pair<QLabel *, TURLLabel *>{Label1, pagelabel}, {Label2, page2label}, {Label3, emaillabel}}) {
        heading->setVisible(!link->text().isEmpty());
        link->setVisible(!link->text().isEmpty());
    }
    // A row left with nothing to show closes up, as the data-folder row does: no blank band.
    const auto closeUp = [this](int rowTop) {
        // Only direct children are searched, so the arrow buttons inside UpDown1 move with it and
        // are not moved a second time.
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->y() >= rowTop + LinkRowHeight)
                MoveUp(child, LinkRowHeight);
        ShrinkBy(LinkRowHeight);
    };
    if (emaillabel->isHidden())
        closeUp(Label3->y());
    // The page row goes only when both pages are empty; with one of them shown, the row keeps its
    // height.
    if (pagelabel->isHidden() && page2label->isHidden())
        closeUp(Label1->y());

    // The filter goes on every descendant present now, so the tool-tip events of all these
    // controls pass through eventFilter.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    FormCreate();
}

TAboutForm::MakerDetails &TAboutForm::Maker()
{
    static MakerDetails details{QStringLiteral(QUILLORY_SOFTWARE_PAGE), QStringLiteral(QUILLORY_HOME_PAGE),
                                QStringLiteral(QUILLORY_CONTACT_EMAIL)};
    return details;
}

void TAboutForm::FormCreate()
{
    // The form starts with no data path or advert URL; TmbAboutDialog sets both after
    // construction.
    datapath.clear();
    advertURL.clear();
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    // Swallowing the ToolTip event stops the tip from showing at all; with ShowHint on, the event
    // goes on to the control.
    if (event->type() == QEvent::ToolTip && !ShowHint)
        return true; // hints are off for the whole form
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::OKButtonClick()
{
    accept();
}

void TAboutForm::advertbtnClick()
{
    if (advertURL.isEmpty())
        return;
    // The URL is captured by value for the log line, so the callback does not read the form's
    // member when it runs.
    shell::OpenLink(advertURL, this, [url = advertURL](const QString &) {
        qCInfo(lcQuillory) << "About box: the desktop did not open" << url;
    });
}

void TAboutForm::UpDown1Click(bool next)
{
    // In the read-only field the caret position decides which part of a long path is scrolled into
    // view: 0 shows its start, the text length its end.
    pathedit->setCursorPosition(next ? pathedit->text().length() : 0);
}

void TAboutForm::MoveUp(QWidget *control, int dy)
{
    control->move(control->x(), control->y() - dy);
}

void TAboutForm::ShrinkBy(int dy)
{
    setFixedSize(width(), height() - dy);
}

void TAboutForm::PlaceForShow()
{
    if (Position == poScreenCenter || Position == poDesktopCenter) {
        // Without a parent widget the primary screen is used; with no screen at all, the form
        // stays where it is.
        QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect area = Position == poScreenCenter ? screen->geometry() : screen->virtualGeometry();
        // Screen centring uses that one screen, desktop centring the virtual area of all screens.
        // On a 1920 by 1080 screen at the origin, the 377 by 359 box goes to (771, 360), with the
        // halves rounding down.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    // The other kinds: the window system's or the dialog's own placement over its parent.
}
