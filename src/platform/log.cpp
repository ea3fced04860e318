#include "platform/log.h"

Q_LOGGING_CATEGORY(lcQuillory, "quillory")
