/*
 * Scans a folder for Markdown files, shows them in a modal checklist and hands back the ones newly
 * ticked. Control runs through two waits, first for the scan and then for the dialog to finish.
 * The screen or the dialog can go away during either, so each wait is followed by a check before a
 * widget is touched. List rows are added in the order of the scan, and the final loop pairs row i
 * with entry i on that basis.
 */
#include "app/ui/desktop/link_local_docs_dialog.h"

#include "app/common/tr.h"
#include "app/ui/l10n.h"
#include "app/ui/modal_answer.h"
#include "app/ui/modal_barrier.h"
#include "app/ui/pal.h"
#include "app/ui/screen_guard.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct Dialog {
    QDialog *dialog = nullptr;
    // Owned by the dialog through its layout, so it is valid only while the dialog lives.
    QListWidget *list = nullptr;
};

QString _sizeText(qint64 bytes)
{
    // Counts in powers of 1024, so 1536 bytes reads 1.5 kB. The C locale keeps the decimal point
    // whatever the system language.
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

Dialog _build(QWidget *parent, const QList<LocalMdEntry> &entries, const QSet<QString> &linkedPaths,
              const QString &folder)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("LinkLocalDocsDialog"));
    dialog->setModal(true);
    dialog->setWindowTitle(trPair(QStringLiteral("关联本地文档"), QStringLiteral("Link Local Docs")));
    dialog->setAttribute(Qt::WA_StyledBackground, true);
    // The object name must be set by now, as the card style is made for it. The arg call binds to
    // the list rule alone, not to the card style before it.
    dialog->setStyleSheet(ModalBarrier::cardStyle(dialog->objectName()) +
                          QStringLiteral("QListWidget { background: %1; color: %2; border: 1px solid %3;"
                                         " border-radius: 8px; font-size: 13px; }")
                              .arg(Pal::card().name(), Pal::text().name(), Pal::border().name()));
    dialog->setMinimumSize(520, 440);

    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(10);
    auto *title = new QLabel(dialog->windowTitle());
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(Pal::textStrong().name()));
    column->addWidget(title);
    auto *where = new QLabel(folder);
    where->setWordWrap(true);
    where->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(Pal::meta().name()));
    column->addWidget(where);

    auto *list = new QListWidget();
    for (const LocalMdEntry &entry : entries) {
        const bool linked = linkedPaths.contains(entry.path);
        QString text = entry.relativePath + QStringLiteral("  ·  ") + _sizeText(entry.size);
        if (linked)
            text += QStringLiteral("  ·  ") + trPair(QStringLiteral("已关联"), QStringLiteral("Linked"));
        // Passing the list appends the item at once, which keeps row numbers equal to entry
        // indexes.
        auto *item = new QListWidgetItem(text, list);
        // Without the enabled flag a linked row shows its tick but takes no clicks.
        item->setFlags(linked ? Qt::ItemIsUserCheckable : Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(linked ? Qt::Checked : Qt::Unchecked);
    }
    column->addWidget(list, 1);
    if (entries.isEmpty()) {
        auto *none = new QLabel(
            trPair(QStringLiteral("这个目录里没有 Markdown 文件"), QStringLiteral("No Markdown files in this folder")));
        none->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(Pal::dim().name()));
        column->addWidget(none);
    }

    auto *row = new QHBoxLayout();
    row->addStretch(1);
    auto *cancel = new QPushButton(L10n::cancel());
    auto *confirm = new QPushButton(trPair(QStringLiteral("关联"), QStringLiteral("Link")));
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    confirm->setObjectName(QStringLiteral("confirmAction"));
    // Otherwise Enter could press one of the buttons by default.
    cancel->setAutoDefault(false);
    confirm->setAutoDefault(false);
    row->addWidget(cancel);
    row->addWidget(confirm);
    column->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    return {dialog, list};
}

} // namespace

// The set and the folder come by value because a coroutine outlives the caller's temporaries once
// it suspends.
QCoro::Task<std::optional<QList<LocalMdEntry>>> showLinkLocalDocsDialog(QWidget *parent, QSet<QString> linkedPaths,
                                                                        QString folder)
{
    ScreenGuard screen(parent);
    const QList<LocalMdEntry> entries = co_await LocalDocLinker::scanWorkspaceMarkdown(folder);
    // A null parent means there was no screen to lose, so the dialog still opens.
    if (parent && !screen)
        co_return std::nullopt;
    const Dialog built = _build(parent, entries, linkedPaths, folder);
    QPointer<QDialog> dialog = built.dialog;
    ModalBarrier::present(dialog, parent);
    const std::optional<int> result = co_await awaitAnswer(dialog.data(), &QDialog::finished);
    // Must come before the list is read, since the list dies with the dialog.
    if (!dialog || !result)
        co_return std::nullopt;
    QList<LocalMdEntry> chosen;
    for (int i = 0; i < entries.size(); ++i) {
        const QListWidgetItem *item = built.list->item(i);
        // Linked rows are ticked too, so the tick alone does not mark a new choice.
        if (item->checkState() == Qt::Checked && !linkedPaths.contains(entries[i].path))
            chosen.append(entries[i]);
    }
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    // Accepting with nothing ticked gives an empty list, which differs from the none of a cancel.
    co_return chosen;
}
