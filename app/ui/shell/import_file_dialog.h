#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// Where the import dialog starts: the first of candidates that is an existing
// folder (the user's documents folder, then the home folder), or empty when
// none is.
QString importStartFolder(const QStringList &candidates);

// The open dialog of the Import button, not yet shown (the caller owns it).
// It starts in the user's documents (or home) folder and is large enough for
// the name, size, type and date columns of its file list.
QFileDialog *createImportDialog(QWidget *parent);

// Shows the import dialog and waits; the chosen file, or empty when none.
QString chooseImportFile(QWidget *parent);
