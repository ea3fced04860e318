#pragma once

#include <QDateTime>

#include <functional>

// The program's "now", in local time: file names of recycled copies and the day of backups
// come from it. Tests replace it to choose the day without waiting for it.
extern std::function<QDateTime()> LocalNow;

// The machine's local time, unless QUILLORY_TEST_NOW holds a local date and time in ISO form
// (for example 2026-12-01T10:00:00): then that moment, frozen. The variable exists so that
// end-to-end tests can start the real program "on the first of a month" without touching the
// machine's clock; nothing else in the program reads it.
QDateTime SystemLocalNow();
