#include "widgets/aboutbox.h"

#include "widgets/aboutform.h"
#include "widgets/formscaling.h"
#include "widgets/urllabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <memory>

#ifndef QUILLORY_AUTHOR_NAME
#define QUILLORY_AUTHOR_NAME ""
#endif
#ifndef QUILLORY_COPYRIGHT
#define QUILLORY_COPYRIGHT ""
#endif
#ifndef QUILLORY_CONTACT_EMAIL
#define QUILLORY_CONTACT_EMAIL ""
#endif

namespace {
constexpr int dataRowHeight = 50;
constexpr int advertRowHeight = 44;
} // namespace

TmbAboutDialog::TmbAboutDialog(QObject *parent)
    : QObject(parent)
    , AuthorName(QStringLiteral(QUILLORY_AUTHOR_NAME))
    , CopyrightMessage(QStringLiteral(QUILLORY_COPYRIGHT))
    , EmailAddress(QStringLiteral(QUILLORY_CONTACT_EMAIL))
{
}

// rtFreeware and any value outside the enumeration both reach the Freeware word after the switch.
QString TmbAboutDialog::ReleaseWord(TReleaseType type)
{
    switch (type) {
    case rtShareware:
        return QStringLiteral("Shareware");
    case rtCommercial:
        return QStringLiteral("Software");
    case rtDemo:
        return QStringLiteral("Demo");
    case rtFreeware:
        break;
    }
    return QStringLiteral("Freeware");
}

TAboutForm *TmbAboutDialog::CreateFilledForm(QWidget *parent)
{
    auto *form = new TAboutForm(parent);    // 1
    form->setWindowTitle(Title);            // 2
    if (!VersionString.trimmed().isEmpty()) // 3
        form->version->setText(VersionString);
    else
        form->version->hide();
    form->Scaled = Scaled; // 4
    form->ShowHint = ShowHint;
    form->AutoScroll = AutoScroll;
    form->Position = Position;
    // A designed position is applied here; PlaceForShow moves the form only for the centring
    // kinds, so this position stands.
    if (Position == poDesigned)
        form->move(FormLeft, FormTop);
    form->productname->setText(ProgramName);                                                          // 5
    form->softwaretypelabel->setText(ReleaseWord(ReleaseType) + QStringLiteral(" by ") + AuthorName); // 6
    if (!CopyrightMessage.trimmed().isEmpty())                                                        // 7
        form->copyrightlabel->setText(CopyrightMessage);
    else
        form->copyrightlabel->hide();
    form->datalocationlabel->setText(FilesLocationText + QLatin1Char(':')); // 8
    if (!EmailAddress.trimmed().isEmpty()) {                                // 9: the caption stays as designed
        form->emaillabel->setEmailAddress(EmailAddress);
        form->emaillabel->setEmailSubject(EmailSubject);
    } else {
        form->emaillabel->hide();
    }
    // The form's constructor cleared datapath, so it holds only what is copied here. Without a
    // path the whole data row goes: the box loses 50 pixels and the advert button, bevel and OK
    // button move up by as much.
    form->datapath = DataPath; // 10
    if (!form->datapath.isEmpty()) {
        form->pathedit->setText(form->datapath);
    } else {
        form->pathedit->hide();
        form->datalocationlabel->hide();
        form->UpDown1->hide();
        form->ShrinkBy(dataRowHeight);
        for (QWidget *below : {static_cast<QWidget *>(form->advertbtn), static_cast<QWidget *>(form->Bevel1),
                               static_cast<QWidget *>(form->OKButton)})
            TAboutForm::MoveUp(below, dataRowHeight);
    }
    if (!AdvertBtnText.trimmed().isEmpty()) { // 11
        form->advertbtn->setText(AdvertBtnText);
        // Text without a URL leaves the button visible but disabled, and advertbtnClick would do
        // nothing for it anyway.
        if (!AdvertURL.isEmpty()) {
            form->advertURL = AdvertURL;
            form->advertbtn->setToolTip(AdvertBtnHint);
        } else {
            form->advertbtn->setEnabled(false);
        }
    } else {
        form->advertbtn->hide();
        // With an empty data path as well, a box of 359 pixels ends at 265 (359 - 50 - 44).
        form->ShrinkBy(advertRowHeight);
        TAboutForm::MoveUp(form->Bevel1, advertRowHeight);
        TAboutForm::MoveUp(form->OKButton, advertRowHeight);
    }
    if (ManualScale) { // 12
        // Clearing Scaled here is what makes execute skip ScaleBy for a manually scaled form.
        form->Scaled = false;
        form->AutoScroll = false;
        form->ShowHint = true;
        StandardizeFormFont(form, false);
    }
    return form;
}

bool TmbAboutDialog::execute()
{
    // Over a window that is minimised or in the tray the box would be hidden with it (window
    // managers hide a minimised window's dialogs) while still blocking the program: then it stands alone.
    QWidget *owner = qobject_cast<QWidget *>(parent());
    // A null owner makes the form a top-level window, and PlaceForShow then centres it on the
    // primary screen.
    if (owner && (!owner->isVisible() || owner->isMinimized()))
        owner = nullptr;
    std::unique_ptr<TAboutForm> form(CreateFilledForm(owner));
    if (form->Scaled) // the platform's share: the 96-dpi design to the screen's resolution
        ScaleBy(form.get(), form->logicalDpiY(), 96);
    // This follows scaling because centring uses the form's final width and height.
    form->PlaceForShow();
    emit formReady(form.get());
    return form->exec() == QDialog::Accepted; // 13
}
