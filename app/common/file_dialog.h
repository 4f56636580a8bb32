#pragma once

#include <QString>

class QFileDialog;

// Qt's own file dialog (shown where the platform offers none) opens with
// narrow default widths that cut the places list and the columns. This gives
// it room for the folder list and, beside it, whole names, sizes, types
// ("Markdown document") and dates with their time, within the screen it opens
// on.
void fitFileDialog(QFileDialog *dialog);

// Shows the dialog and waits; the first path chosen, or empty when none. The
// dialog is deleted afterwards (or went with its parent while it waited).
QString execFileDialog(QFileDialog *dialog);
