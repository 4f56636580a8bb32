/*
 * Builds the modal card that puts the clip permission question and turns its outcome into one
 * boolean. askClipApproval() filters the origin, creates the dialog and suspends until answered
 * arrives. The two buttons and the barrier's dismissed signal lead to finish(), while the
 * destructor covers a dialog that dies unanswered. Both ends share m_answered, which keeps the
 * signal to a single emission. finish() also schedules the deletion, so the coroutine frees
 * nothing itself.
 */
#include "app/ui/sync/clip_approval_dialog.h"

#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/sync/clip/extension_origin.h"
#include "app/ui/theme/display_text.h"
#include "app/ui/widgets/modal_answer.h"
#include "app/ui/theme/pal.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kCardWidth = 460;

// Sizes are logical pixels, as everywhere in the interface.
void setPixels(QWidget *widget, QFont font, qreal px)
{
    // QFont takes points here, so the pixels are converted through the widget's logical DPI: 12 px
    // at 96 DPI gives 12 * 72 / 96 = 9 pt.
    font.setPointSizeF(px * 72.0 / widget->logicalDpiY());
    widget->setFont(font);
}

// Labels start as plain text, so markup in a string shows up literally; a caller that wants rich
// text has to switch the format afterwards. The label has no parent until a layout takes it.
QLabel *_text(const QString &text, qreal px, const QColor &colour, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setPixels(label, label->font(), px);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QPushButton *_button(const QString &text, const QColor &colour, const QString &name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                         " border-radius: 7px; padding: 7px 16px; font-size: 13px; font-weight: 600; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(colour.name(), Pal::cardAlt().name()));
    return button;
}

// The origin with a break opportunity after every character, so that a long
// extension id wraps inside the card instead of widening it.
QString wrappable(const QString &origin)
{
    // A dash stands in for an empty origin, so that the box still shows a line.
    if (origin.isEmpty())
        return QStringLiteral("—");
    QString out;
    // Each character brings one zero-width space with it, so the result is twice as long: "abc"
    // becomes 6 units. The result is for display; comparing it with a real origin would fail.
    out.reserve(origin.size() * 2);
    for (const QChar c : origin) {
        out.append(c);
        out.append(QChar(0x200B));
    }
    return out;
}

} // namespace

ClipApprovalDialog::ClipApprovalDialog(QWidget *window, const QString &origin)
    : ModalBarrier(window)
{
    setObjectName(QStringLiteral("ClipApprovalDialog"));
    // Closing must not delete the dialog: finish() does that through deleteLater(), after the
    // answer has been sent.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *card = new QFrame();
    card->setObjectName(QStringLiteral("ClipApprovalCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setFixedWidth(kCardWidth);
    card->setStyleSheet(cardStyle(card->objectName()));

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 22, 24, 16);
    column->setSpacing(12);

    auto *title = _text(trPair(QString::fromUtf8("允许浏览器插件连接 Tessaline？"),
                               QStringLiteral("Allow browser extension to connect to Tessaline?")),
                        15, Pal::textStrong(), QStringLiteral("clipTitle"));
    column->addWidget(title);

    auto *body = _text(QString(), 13, Pal::meta(), QStringLiteral("clipBody"));
    // Line height 1.55 needs rich text; the text itself is fixed, so it is
    // escaped once and never carries outside input.
    const QString bodyText =
        trPair(QString::fromUtf8("「Tessaline 剪藏」请求获取本机剪藏权限。\n"
                                 "允许后它只能把网页存为新笔记，无法读取你的其他笔记。"),
               QStringLiteral("\"Tessaline Web Clipper\" requests local clipping permission.\n"
                              "It can only save web pages as new notes and cannot read your other notes."));
    body->setTextFormat(Qt::RichText);
    // Escaping comes before the line breaks are put in; the other way round, each <br> would
    // become &lt;br&gt; and appear as text. The percent sign in "155%;" is no placeholder for
    // arg(), since no digit follows it.
    body->setText(QStringLiteral("<div style=\"line-height:155%;\">%1</div>")
                      .arg(bodyText.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    column->addWidget(body);

    // Who is asking: shown as plain text so that no origin can dress itself
    // up as something else.
    auto *originBox = new QFrame();
    originBox->setObjectName(QStringLiteral("clipOriginBox"));
    originBox->setAttribute(Qt::WA_StyledBackground, true);
    originBox->setStyleSheet(
        QStringLiteral("QFrame#clipOriginBox { background: %1; border-radius: 8px; }").arg(Pal::inputBg().name()));
    auto *originColumn = new QVBoxLayout(originBox);
    originColumn->setContentsMargins(12, 8, 12, 9);
    originColumn->setSpacing(3);
    originColumn->addWidget(_text(trPair(QString::fromUtf8("请求来源"), QStringLiteral("Requested by")), 11, Pal::dim(),
                                  QStringLiteral("clipOriginCaption")));
    // The fixed-pitch font at 12 px replaces the size given here. The tooltip is built from the
    // origin itself, without the break characters.
    auto *originLabel = _text(wrappable(origin), 11, Pal::text(), QStringLiteral("clipOrigin"));
    setPixels(originLabel, QFontDatabase::systemFont(QFontDatabase::FixedFont), 12);
    originLabel->setToolTip(plainToolTip(origin));
    // An explicit minimum overrides the label's own minimum size hint, so the text cannot demand
    // more than the card offers: 460 - 2 * 24 - 2 * 12 = 388 pixels.
    originLabel->setMinimumWidth(1);
    originColumn->addWidget(originLabel);
    column->addWidget(originBox);

    auto *row = new QHBoxLayout();
    row->setSpacing(6);
    row->addStretch(1);
    auto *deny =
        _button(trPair(QString::fromUtf8("拒绝"), QStringLiteral("Deny")), Pal::meta(), QStringLiteral("clipDeny"));
    auto *allow = _button(trPair(QString::fromUtf8("允许"), QStringLiteral("Allow")), Pal::accentText(),
                          QStringLiteral("clipAllow"));
    row->addWidget(deny);
    row->addWidget(allow);
    column->addSpacing(4);
    column->addLayout(row);

    connect(deny, &QPushButton::clicked, this, [this] { finish(false); });
    connect(allow, &QPushButton::clicked, this, [this] { finish(true); });
    // A dismissal takes the same way as Deny, so the guard in finish() covers it too.
    connect(this, &ModalBarrier::dismissed, this, [this] { finish(false); });
    setCard(card);
}

ClipApprovalDialog::~ClipApprovalDialog()
{
    // A window that goes away while asking refuses.
    if (!m_answered) {
        // Set before the signal, so that a receiver calling finish() from its slot finds the
        // question closed. After a normal finish() the flag is already set and the destructor
        // stays silent.
        m_answered = true;
        Q_EMIT answered(false);
    }
}

void ClipApprovalDialog::finish(bool answer)
{
    if (m_answered)
        return;
    // The flag goes up before hide() and the signal, because either may lead back into this
    // method; a second call then returns at the check above.
    m_answered = true;
    hide();
    Q_EMIT answered(answer);
    // Deletion has to wait for the event loop: this call may come from the clicked signal of a
    // button that the dialog owns.
    deleteLater();
}

QCoro::Task<bool> askClipApproval(QWidget *host, QString origin)
{
    // Anything but an extension's own origin is refused unseen: the question
    // must not show a text that could pass for another extension.
    if (!isExtensionOrigin(origin)) {
        // Percent-encoding keeps the rejected text on one log line: a line feed in it is written
        // as %0A.
        qCWarning(lcUi) << "a clip approval for a malformed origin was refused:" << origin.toUtf8().toPercentEncoding();
        co_return false;
    }
    QWidget *window = host ? host->window() : nullptr;
    QPointer<ClipApprovalDialog> dialog = new ClipApprovalDialog(window, origin);
    const std::optional<int> allowed = co_await awaitAnswer(dialog.data(), &ClipApprovalDialog::answered);
    // A missing value counts as 0 and therefore as a refusal; a granted request arrives as 1.
    co_return allowed.value_or(0) != 0;
}
