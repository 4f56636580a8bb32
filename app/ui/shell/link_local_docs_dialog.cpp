/*
 * Shows a folder's Markdown files in a modal card and returns those the user picks. The dialog
 * opens before the scan has finished; the scan runs beside the wait for an answer and delivers its
 * entries through setEntries, which builds the rows. The choice itself lives in m_selection:
 * clicks change it there, and _refresh then copies it to the check boxes, button texts and
 * visibility. Code that alters the selection therefore has to call _refresh afterwards, or the
 * widgets show the old choice.
 */
#include "app/ui/shell/link_local_docs_dialog.h"

#include "app/common/tr.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/widgets/dialog_parts.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/modal_answer.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/progress_ring.h"
#include "app/ui/theme/ui_text.h"
#include "app/ui/theme/display_text.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int _maxWidth = 480;
constexpr int _maxHeight = 520;
constexpr int _rowHeight = 36;
// The progress ring and the empty text share this height, so the dialog keeps its size when one
// gives way to the other.
constexpr int _bodyHeight = 120;
// What the title, note and buttons take of the dialog's height.
constexpr int _chromeHeight = 190;

// A check box of 14 px: empty, or filled with a tick.
void _paintBox(QPainter &painter, const QRectF &box, bool ticked)
{
    if (ticked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Pal::accentText());
        painter.drawRoundedRect(box, 3.5, 3.5);
        QPen tick(Pal::sheet(), 1.8);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter.setPen(tick);
        // The tick's points are offsets within a 14 px box and do not scale, so another box size
        // needs other points.
        const QPointF at = box.topLeft();
        painter.drawPolyline(QList<QPointF>{at + QPointF(3.4, 7.3), at + QPointF(6, 9.9), at + QPointF(10.8, 4.6)});
        return;
    }
    painter.setPen(QPen(Pal::meta(), 1.3));
    painter.setBrush(Qt::NoBrush);
    // The inset is half the 1.3 px pen, which keeps the whole outline inside the box.
    painter.drawRoundedRect(box.adjusted(0.65, 0.65, -0.65, -0.65), 3.5, 3.5);
}

// One file of the list: icon, relative path, size or "Linked".
class FileRow final : public QAbstractButton {
public:
    // A linked row is disabled and not checkable, so it sends no clicks; _refresh relies on the
    // latter to tell it from a row with a check box.
    FileRow(const LocalMdEntry &entry, bool linked, QWidget *parent)
        : QAbstractButton(parent)
        , m_linked(linked)
    {
        setText(entry.relativePath);
        setToolTip(plainToolTip(entry.path));
        m_trailing = linked ? trPair(QStringLiteral("已关联"), QStringLiteral("Linked"))
                            : LinkDocsSelection::sizeText(entry.size);
        setFixedHeight(_rowHeight);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        setCheckable(!linked);
        setEnabled(!linked);
        if (!linked)
            setCursor(Qt::PointingHandCursor);
    }

    QString trailingText() const { return m_trailing; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!m_linked && underMouse())
            painter.fillRect(rect(), Pal::cardAlt());
        const QRectF icon(12, (height() - 14) / 2.0, 14, 14);
        if (m_linked)
            LineGlyph::paint(painter, icon, LineGlyphKind::Link, Pal::dim());
        else
            _paintBox(painter, icon, isChecked());

        painter.setFont(fontWithPixelSize(font(), 11));
        const QFontMetrics small(painter.font());
        // The trailing text is measured first, in its own smaller font, and the path gets what is
        // left. In a row 430 px wide with a 40 px trailing text, that text starts at 378 and the
        // path runs from 36 to 366, 330 px in all.
        const int trailingWidth = small.horizontalAdvance(m_trailing);
        const QRect trailing(width() - 12 - trailingWidth, 0, trailingWidth, height());
        painter.setPen(Pal::dim());
        painter.drawText(trailing, Qt::AlignVCenter | Qt::AlignRight, m_trailing);

        painter.setFont(fontWithPixelSize(font(), 13));
        const int left = 36;
        const QRect path(left, 0, trailing.left() - 12 - left, height());
        painter.setPen(m_linked ? Pal::dim() : Pal::text());
        // Eliding in the middle keeps both the leading folders and the file name's end readable.
        painter.drawText(path, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text(), Qt::ElideMiddle, path.width()));
    }

private:
    bool m_linked;
    QString m_trailing;
};

// The quiet text button of the header.
class HeaderLink final : public QAbstractButton {
public:
    explicit HeaderLink(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFont(fontWithPixelSize(font(), 12, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
    }
    // A plain QAbstractButton has no size hint of its own; this one gives the layout the text's
    // width plus 6 px on either side.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 12, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Pal::accentTint());
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        painter.setPen(Pal::accentText());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

class Divider final : public QWidget {
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Pal::rule()); }
};

} // namespace

LinkLocalDocsDialog::LinkLocalDocsDialog(QString folder, QSet<QString> linkedPaths, QWidget *parent)
    : QDialog(parent)
    , m_folder(std::move(folder))
    , m_selection(std::move(linkedPaths))
{
    setObjectName(QStringLiteral("LinkLocalDocsDialog"));
    setModal(true);
    const QString title = trPair(QStringLiteral("关联本地 Markdown 文档"), QStringLiteral("Link Local Markdown Docs"));
    setWindowTitle(title);
    setAttribute(Qt::WA_StyledBackground, true);
    // The style is built from the object name, which must therefore be set before this.
    setStyleSheet(ModalBarrier::cardStyle(objectName()));
    setFixedWidth(_maxWidth);
    setMaximumHeight(_maxHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(10);
    // The layout holds the dialog at its size hint, so it grows and shrinks as ring, empty text
    // and list replace each other. The height is thus bounded by the limit _fillList puts on the
    // list.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QHBoxLayout();
    auto *heading = new QLabel(displayText(title));
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(
        QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(Pal::textStrong().name()));
    header->addWidget(heading, 1);
    m_toggleAll = new HeaderLink(this);
    m_toggleAll->setObjectName(QStringLiteral("linkToggleAll"));
    header->addWidget(m_toggleAll);
    column->addLayout(header);

    auto *note = new QLabel(
        trPair(QStringLiteral("关联后在 Tessaline 或外部编辑器修改都会双向同步；在 Tessaline 删除不会删硬盘原文件。"),
               QStringLiteral("Edits sync both ways between Tessaline and external editors. "
                              "Deleting in Tessaline keeps the original file on disk.")));
    note->setWordWrap(true);
    // 44 is the sum of the left and right margins, which leaves 436 px; the ring, empty text and
    // list use the same width.
    note->setFixedWidth(_maxWidth - 44);
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 11.5px;").arg(Pal::meta().name()));
    column->addWidget(note);

    m_ring = new ProgressRing(18, this);
    m_ring->setFixedSize(_maxWidth - 44, _bodyHeight);
    column->addWidget(m_ring);

    m_empty = new QLabel(
        trPair(QStringLiteral("这个目录下没有找到 .md 文件"), QStringLiteral("No .md files found in this folder")));
    m_empty->setObjectName(QStringLiteral("linkEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFixedSize(_maxWidth - 44, _bodyHeight);
    m_empty->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(Pal::dim().name()));
    column->addWidget(m_empty);

    m_listArea = new QScrollArea(this);
    m_listArea->setObjectName(QStringLiteral("linkList"));
    m_listArea->setWidgetResizable(true);
    m_listArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listArea->setFixedWidth(_maxWidth - 44);
    // The selector names the area itself; without it the border and background would pass down to
    // the rows inside.
    m_listArea->setStyleSheet(QStringLiteral("#linkList { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                  .arg(Pal::card().name(), Pal::border().name()));
    auto *rows = new QWidget();
    rows->setObjectName(QStringLiteral("linkRows"));
    rows->setStyleSheet(QStringLiteral("#linkRows { background: transparent; }"));
    m_listColumn = new QVBoxLayout(rows);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    // The rows' layout is in place before this call, as QScrollArea requires. The area owns the
    // widget from here on.
    m_listArea->setWidget(rows);
    m_listArea->viewport()->setAutoFillBackground(false);
    column->addWidget(m_listArea);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // Both buttons are made without a parent and get the dialog as theirs when their layout joins
    // the column.
    QPushButton *cancel = dialogButton(L10n::cancel(), false);
    cancel->setObjectName(QStringLiteral("linkCancel"));
    m_link = dialogButton(QString(), true);
    m_link->setObjectName(QStringLiteral("linkConfirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(m_link);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_link, &QPushButton::clicked, this, [this] {
        // Accepting through this button means at least one file is chosen, so callers get a list
        // that is not empty.
        if (m_selection.selectedCount() > 0)
            accept();
    });
    connect(m_toggleAll, &QAbstractButton::clicked, this, [this] {
        m_selection.toggleAll();
        _refresh();
    });
    _refresh();
}

void LinkLocalDocsDialog::setEntries(QList<LocalMdEntry> entries)
{
    // The order matters: _fillList reads the entries from the selection, and _refresh needs the
    // rows built from them as well as the end of the loading state.
    m_selection.setEntries(std::move(entries));
    m_loading = false;
    _fillList();
    _refresh();
}

void LinkLocalDocsDialog::_fillList()
{
    // Deleting a row also takes its item out of the layout, so the loop below is left with the
    // dividers. The list of pointers is emptied at once, as they now dangle.
    qDeleteAll(m_rows);
    m_rows.clear();
    while (QLayoutItem *item = m_listColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *rows = m_listArea->widget();
    const QList<LocalMdEntry> &entries = m_selection.entries();
    // Rows are appended in entry order and dividers are left out of m_rows, so m_rows[i] belongs
    // to entries[i]; _refresh depends on that.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            m_listColumn->addWidget(new Divider(rows));
        const LocalMdEntry &entry = entries[i];
        auto *row = new FileRow(entry, m_selection.isLinked(entry), rows);
        row->setObjectName(QStringLiteral("linkRow"));
        // The path is captured by value, so the handler does not depend on the entry staying where
        // it is.
        connect(row, &QAbstractButton::clicked, this, [this, path = entry.path] {
            m_selection.toggle(path);
            _refresh();
        });
        m_listColumn->addWidget(row);
        m_rows.append(row);
    }
    // Each entry counts 36 px plus 1, and the final 1 makes up for the border: three rows take
    // 108, their two dividers 2 and the border 2, which is 112. The limit is 520 - 190 = 330, so
    // eight rows (297) fit and nine (334) scroll.
    const int needed = int(entries.size()) * (_rowHeight + 1) + 1;
    m_listArea->setFixedHeight(std::min(needed, _maxHeight - _chromeHeight));
}

void LinkLocalDocsDialog::_refresh()
{
    const bool hasEntries = !m_selection.entries().isEmpty();
    // Exactly one of the three is visible in any state: the ring while loading, then either the
    // list or the empty text.
    m_ring->setVisible(m_loading);
    m_empty->setVisible(!m_loading && !hasEntries);
    m_listArea->setVisible(!m_loading && hasEntries);

    // The header button is hidden while loading and also when the scan found nothing or every file
    // is linked already.
    const std::optional<QString> toggleText = m_loading ? std::nullopt : m_selection.toggleAllText();
    m_toggleAll->setVisible(toggleText.has_value());
    m_toggleAll->setText(toggleText.value_or(QString()));
    m_toggleAll->updateGeometry();

    const QList<LocalMdEntry> &entries = m_selection.entries();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // A click has already flipped the button by itself; setting it from the selection makes
        // the selection decide. setChecked does not emit clicked, so this cannot call itself
        // again.
        if (m_rows[i]->isCheckable())
            m_rows[i]->setChecked(m_selection.isSelected(entries[i].path));
    }
    m_link->setText(m_selection.linkButtonText());
    m_link->setEnabled(m_selection.selectedCount() > 0);
}

QAbstractButton *LinkLocalDocsDialog::toggleAllButton() const
{
    return m_toggleAll;
}

QAbstractButton *LinkLocalDocsDialog::row(int index) const
{
    // An index out of range gives nullptr.
    return m_rows.value(index);
}

namespace {

// Fills the dialog with the scan's result while it is still open.
QCoro::Task<> _scanInto(QPointer<LinkLocalDocsDialog> dialog, QString folder)
{
    // Both parameters are taken by value because the coroutine outlives the call that starts it.
    // The dialog may be deleted during the scan, in which case the guarded pointer is null and the
    // result is dropped.
    QList<LocalMdEntry> entries = co_await LocalDocLinker::scanWorkspaceMarkdown(folder);
    if (dialog)
        dialog->setEntries(std::move(entries));
}

} // namespace

QCoro::Task<std::optional<QList<LocalMdEntry>>> showLinkLocalDocsDialog(QWidget *parent, QSet<QString> linkedPaths,
                                                                        QString folder)
{
    QPointer<LinkLocalDocsDialog> dialog = new LinkLocalDocsDialog(folder, std::move(linkedPaths), parent);
    ModalBarrier::present(dialog, parent);
    // The task is deliberately not awaited: it starts at once and carries on after its handle is
    // dropped, so the user can cancel during a long scan.
    _scanInto(dialog, folder);
    // The cast makes the object's type match the class that declares the signal.
    const std::optional<int> result = co_await awaitAnswer(static_cast<QDialog *>(dialog.data()), &QDialog::finished);
    // The dialog can be destroyed together with its parent during the wait; that counts as
    // cancelling.
    if (!dialog)
        co_return std::nullopt;
    // Deletion waits for the event loop, so the selection can still be read below as long as
    // nothing is awaited in between.
    dialog->deleteLater();
    // An empty result differs from Accepted too and so ends here as well.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialog->selection().chosen();
}
