/*
 * Defines the category objects that the header declares; the quoted strings are the names that
 * logging rules and message output use.
 */
#include "app/common/log_categories.h"

Q_LOGGING_CATEGORY(lcCommon, "app.common")
Q_LOGGING_CATEGORY(lcData, "app.data")
Q_LOGGING_CATEGORY(lcEngine, "app.engine")
Q_LOGGING_CATEGORY(lcVoice, "app.voice")
Q_LOGGING_CATEGORY(lcSync, "app.sync")
Q_LOGGING_CATEGORY(lcAi, "app.ai")
Q_LOGGING_CATEGORY(lcAgents, "app.agents")
Q_LOGGING_CATEGORY(lcExport, "app.export")
Q_LOGGING_CATEGORY(lcReader, "app.reader")
Q_LOGGING_CATEGORY(lcUi, "app.ui")
Q_LOGGING_CATEGORY(lcStartup, "app.startup")
