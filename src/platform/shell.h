#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QObject;

// Hands targets to the desktop: the web browser, the mail program, the HTML viewer.
namespace shell {

// Called when the desktop could not open a target, with its reason when it gave one.
using Failed = std::function<void(const QString &reason)>;

// Opens a web address or a mail link. Only http, https, ftp and mailto targets go out; an
// address without a scheme (www.example.com) is taken as http. Anything that would resolve
// to a local file or a program is refused: failed runs before this returns. Otherwise this
// returns at once and failed runs later, while context lives, if the desktop's opener
// answers that it could not open the target.
void OpenLink(const QString &target, QObject *context, Failed failed);

// The address OpenLink hands over; empty when it is refused. A mail link goes without the
// parameters some mail programs take as files to attach ("attach", "attachment").
QUrl LinkUrl(const QString &target);

// Opens one of the program's own local documents (the help file) with the desktop's viewer,
// failed as above.
void OpenLocalDocument(const QString &path, QObject *context, Failed failed);

// What hands a checked URL to the desktop. A test puts a recorder in the desktop's place;
// an empty one brings the desktop back.
using Opener = std::function<void(const QUrl &url, QObject *context, const Failed &failed)>;
void SetOpener(Opener opener);

} // namespace shell
