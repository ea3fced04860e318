#pragma once

#include <QLoggingCategory>

// Developer diagnostics ("quillory" category, standard error); users never see them.
Q_DECLARE_LOGGING_CATEGORY(lcQuillory)
// How long loading took ("quillory.timing", off unless QT_LOGGING_RULES turns its debug on):
// the start-up bench reads it.
Q_DECLARE_LOGGING_CATEGORY(lcTiming)
