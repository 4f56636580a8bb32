#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Start-up of the application: the interface language and the theme are
// settled, and the notes database opened, before boot shows anything. Boot
// shows exactly one root view through the host link for the rest of the
// process: the application, or, when the notes database cannot be opened
// (opening is its open()), the failure screen and nothing else.
QCoro::Task<void> appMain();
QCoro::Task<void> bootDesktop(QCoro::Task<> opening);

// The data folder as the failure screen shows it: the folder the store
// recorded before touching any file, or "(Unknown)" when it never got there.
QString safeRoot();
