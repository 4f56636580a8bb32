#pragma once

#include "app/data/local_doc_linker.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// Lists the Markdown files under folder with their sizes and lets the user
// tick the ones to link; a file whose path is in linkedPaths shows as linked
// and cannot be ticked. Gives the ticked entries in the order of the scan,
// or none when cancelled.
QCoro::Task<std::optional<QList<LocalMdEntry>>> showLinkLocalDocsDialog(QWidget *parent, QSet<QString> linkedPaths,
                                                                        QString folder);
