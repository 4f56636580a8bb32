#pragma once

// `tessaline --check-install`: lists every file the program and its
// application library load at run time, where they are looked for, and
// whether each is there ("ok" or "missing", a tab, what it is, a tab, the
// path). Returns the exit code: 0 when all are there, 1 otherwise. Needs a
// QCoreApplication.
int runInstallCheck();
