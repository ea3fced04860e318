/*
 * Gives local time for the program, or a frozen ISO moment read from the environment when it
 * parses; LocalNow starts bound to it.
 */
#include "storage/clock.h"

#include <QtGlobal>

QDateTime SystemLocalNow()
{
    const QString fixed = qEnvironmentVariable("QUILLORY_TEST_NOW");
    if (!fixed.isEmpty()) {
        const QDateTime moment = QDateTime::fromString(fixed, Qt::ISODate);
        if (moment.isValid())
            return moment.toLocalTime();
    }
    return QDateTime::currentDateTime();
}

std::function<QDateTime()> LocalNow = SystemLocalNow;
