#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Start-up of the application, strictly in order: the theme mode, then the
// interface language, then boot. Boot shows exactly one root view through the
// host link for the rest of the process.
QCoro::Task<void> appMain();
QCoro::Task<void> bootDesktop();
