/*
 * Builds the failure screen once, in the constructor: four labels from makeLabel(), held in the
 * middle of the height by a stretch above and one below. Texts and label colours are read at that
 * moment and not again; only the page colour is read at each paint. The widget has no signals or
 * actions of its own.
 */
#include "app/ui/shell/boot_failure.h"

#include "app/ui/theme/build_theme.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/ui_text.h"
#include "app/common/tr.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QLabel *makeLabel(const QString &text, int pixelSize, int weight, const QColor &colour, int lineHeightPercent,
                  bool selectable)
{
    // Made without a parent; adding it to the column hands it to the screen, which then owns it.
    auto *label = new QLabel();
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    // The text is escaped before the line breaks become tags, otherwise the tags would be escaped
    // too: "a<b\nc" gives "a&lt;b<br>c". It is put in last, so a "%1" within an error message is
    // left as it is.
    label->setText(QStringLiteral("<div style=\"line-height:%1%\">%2</div>")
                       .arg(lineHeightPercent)
                       .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    styleText(label, colour, pixelSize, static_cast<QFont::Weight>(weight));
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

BootFailure::BootFailure(const QString &message, const QString &rootPath, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BootFailure"));
    // One theme only: the brightness resolved at start-up.
    setPalette(buildTheme(Pal::brightness()));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    auto *heading = makeLabel(trPair(QStringLiteral("数据打不开"), QStringLiteral("Unable to Open Database")), 18, 500,
                              Pal::textStrong(), 100, false);
    heading->setObjectName(QStringLiteral("heading"));
    column->addWidget(heading);
    column->addSpacing(10);
    auto *explanation = makeLabel(
        trPair(QStringLiteral("数据库没能打开。笔记文件还在设备上，没有被删除。把这行报错发给我，我看怎么救。"),
               QStringLiteral("The database could not be opened. Your note files are still on this device and have "
                              "not been deleted. Share this error message to troubleshoot.")),
        13, 400, Pal::meta(), 160, false);
    explanation->setObjectName(QStringLiteral("explanation"));
    column->addWidget(explanation);
    column->addSpacing(18);
    // Error and path can be selected, by mouse or keyboard, so they can be copied; heading and
    // explanation can't.
    auto *error = makeLabel(message, 12, 400, Pal::danger(), 150, true);
    error->setObjectName(QStringLiteral("error"));
    column->addWidget(error);
    column->addSpacing(14);
    auto *path = makeLabel(trPair(QStringLiteral("路径："), QStringLiteral("Path: ")) + rootPath, 11, 400, Pal::dim(),
                           100, true);
    path->setObjectName(QStringLiteral("path"));
    column->addWidget(path);
    column->addStretch(1);
}

void BootFailure::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Pal::page());
}
