/*
 * Puts a shell script named xdg-open in a temporary folder at the front of PATH, so any run of
 * xdg-open during a test starts it instead. The script appends its arguments to a calls file,
 * waits until a release file exists, then prints a "no method available" message and exits with
 * status 3. The destructor releases it and restores the saved PATH.
 */
#include "support/failingopener.h"

#include "support/testhome.h"

#include <QFile>

FailingOpener::FailingOpener()
    : m_path(qgetenv("PATH"))
{
    const QString script = m_dir.filePath(QStringLiteral("xdg-open"));
    writeFile(script, "#!/bin/sh\n"
                      "printf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/calls\"\n"
                      "while [ ! -e \"$(dirname \"$0\")/release\" ]; do sleep 0.02; done\n"
                      "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                      "exit 3\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
}

FailingOpener::~FailingOpener()
{
    release(); // nothing left waiting
    qputenv("PATH", m_path);
}

void FailingOpener::release()
{
    writeFile(m_dir.filePath(QStringLiteral("release")), "");
}

QStringList FailingOpener::calls() const
{
    return QString::fromUtf8(readFile(m_dir.filePath(QStringLiteral("calls"))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
