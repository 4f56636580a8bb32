#pragma once

#include "app/data/notes/project.h"

#include <optional>
#include <qcoro/qcorotask.h>

class DesktopHomeState;
class QWidget;

// The home screen's answer to its proposals banner: opens the review of the
// pending proposals of project (none: of every Space) over host. Afterwards
// the lists reload keeping the selection; after a merge the merged note
// opens and a bar over host names it for 6 s, with "撤销"/"Undo" when a
// snapshot was taken before the merge. The bar is its own, so a toast on
// screen stays.
QCoro::Task<> openProposalReview(DesktopHomeState *state, QWidget *host, std::optional<Project> project);
