#pragma once

#include <QLoggingCategory>

// Developer diagnostics ("quillory" category, standard error); users never see them.
Q_DECLARE_LOGGING_CATEGORY(lcQuillory)
