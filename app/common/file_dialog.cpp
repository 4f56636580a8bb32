/*
 * Sizes a QFileDialog to the screen it opens on, sets the widths of its places list and columns,
 * and runs it until it closes, giving back one path.
 */
#include "app/common/file_dialog.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

namespace {

constexpr QSize kDialogSize{940, 560};
constexpr int kPlacesWidth = 190;
constexpr int kColumnWidths[] = {300, 80, 150, 170};
// What the screen keeps free around the dialog (panels, the window frame).
constexpr int kScreenMargin = 40;

QSize fittedSize(const QFileDialog *dialog)
{
    const QWidget *anchor = dialog->parentWidget() ? dialog->parentWidget() : dialog;
    const QScreen *screen = anchor->screen();
    if (!screen)
        return kDialogSize;
    const QSize room = screen->availableSize() - QSize(kScreenMargin, kScreenMargin);
    // The minimum size hint wins over the screen limit. With 800x600 available, room is 760x560,
    // so 940x560 becomes 760x560 unless the hint is larger.
    return kDialogSize.boundedTo(room).expandedTo(dialog->minimumSizeHint());
}

} // namespace

void fitFileDialog(QFileDialog *dialog)
{
    dialog->setViewMode(QFileDialog::Detail);
    const QSize size = fittedSize(dialog);
    dialog->resize(size);
    // Qt's inner widgets are looked up by object name, and a missing one skips its step. At 940
    // wide the split is 190 and 750, which holds the columns' 700.
    if (auto *split = dialog->findChild<QSplitter *>(QStringLiteral("splitter")))
        split->setSizes({kPlacesWidth, size.width() - kPlacesWidth});
    if (auto *files = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        for (int column = 0; column < int(std::size(kColumnWidths)); ++column)
            files->header()->resizeSection(column, kColumnWidths[column]);
    }
}

QString execFileDialog(QFileDialog *dialog)
{
    // The parent may go away while the dialog waits, taking the dialog along.
    QPointer<QFileDialog> shown = dialog;
    const bool chosen = shown->exec() == QDialog::Accepted;
    if (!shown)
        return QString();
    // Read before the delete, which takes the selection with it.
    const QStringList paths = shown->selectedFiles();
    delete shown;
    return chosen && !paths.isEmpty() ? paths.first() : QString();
}
