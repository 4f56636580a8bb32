#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Start-up of the application, strictly in order: the theme mode, then the
// interface language, then boot. Boot shows exactly one root view through the
// host link for the rest of the process: the application, or, when the notes
// database cannot be opened, the failure screen and nothing else.
QCoro::Task<void> appMain();
QCoro::Task<void> bootDesktop();

// The data folder as the failure screen shows it: the folder the store
// recorded before touching any file, or "(Unknown)" when it never got there.
QString safeRoot();
