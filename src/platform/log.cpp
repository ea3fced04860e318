#include "platform/log.h"

// Debug lines stay quiet unless asked for (QT_LOGGING_RULES="quillory.debug=true").
Q_LOGGING_CATEGORY(lcQuillory, "quillory", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTiming, "quillory.timing", QtInfoMsg)
