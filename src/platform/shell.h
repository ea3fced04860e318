#pragma once

#include <QString>
#include <QUrl>

// Hands targets to the desktop: the web browser, the mail program, the HTML viewer.
namespace shell {

// Opens a web address or a mail link. Only http, https, ftp and mailto targets go out; an
// address without a scheme (www.example.com) is taken as http. Anything that would resolve
// to a local file or a program is refused. True when the desktop accepted it.
bool OpenLink(const QString &target);

// The address OpenLink hands over; empty when it is refused. A mail link goes without the
// parameters some mail programs take as files to attach ("attach", "attachment").
QUrl LinkUrl(const QString &target);

// Opens one of the program's own local documents (the help file) with the desktop's viewer.
bool OpenLocalDocument(const QString &path);

} // namespace shell
