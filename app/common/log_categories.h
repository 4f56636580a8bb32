#pragma once

#include <QLoggingCategory>

// One logging category per subsystem, so that one subsystem's messages can be
// turned on in the field ("QT_LOGGING_RULES=app.sync.debug=true"). Every
// failure that is caught and not shown to the user is logged here with its
// cause.
Q_DECLARE_LOGGING_CATEGORY(lcCommon)  // app.common
Q_DECLARE_LOGGING_CATEGORY(lcData)    // app.data: the notes database and its records
Q_DECLARE_LOGGING_CATEGORY(lcEngine)  // app.engine: text front end, model packs, engine client
Q_DECLARE_LOGGING_CATEGORY(lcVoice)   // app.voice: read-aloud, dictation, audio
Q_DECLARE_LOGGING_CATEGORY(lcSync)    // app.sync
Q_DECLARE_LOGGING_CATEGORY(lcAi)      // app.ai
Q_DECLARE_LOGGING_CATEGORY(lcAgents)  // app.agents
Q_DECLARE_LOGGING_CATEGORY(lcExport)  // app.export
Q_DECLARE_LOGGING_CATEGORY(lcReader)  // app.reader
Q_DECLARE_LOGGING_CATEGORY(lcUi)      // app.ui: screens, editors, dialogs
Q_DECLARE_LOGGING_CATEGORY(lcStartup) // app.startup: the application's entry and boot
