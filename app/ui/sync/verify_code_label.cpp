/*
 * Builds the label for a verification code and a captioned box that holds such a label. Both
 * functions return widgets without a parent, so the caller has to put them in a layout or delete
 * them.
 */
#include "app/ui/sync/verify_code_label.h"

#include "app/ui/theme/pal.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

QLabel *verifyCodeLabel(const QString &spacedCode, int px)
{
    auto *label = new QLabel(spacedCode);
    label->setObjectName(QStringLiteral("verifyCode"));
    // Shows the code literally; by default QLabel guesses whether its text is rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(px);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    label->setFont(font);
    // Sets the colour only, leaving size, weight and spacing to the font above.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Pal::textStrong().name()));
    return label;
}

QWidget *codeBox(const QString &caption, const QString &spacedCode, int px)
{
    auto *box = new QFrame();
    box->setObjectName(QStringLiteral("verifyCodeBox"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    // Limited by object name so the caption and code labels do not get their own background.
    box->setStyleSheet(QStringLiteral("QFrame#verifyCodeBox { background: %1; border-radius: 8px; }")
                           .arg(Pal::inputBg().name()));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 10);
    column->setSpacing(4);
    auto *title = new QLabel(caption);
    title->setObjectName(QStringLiteral("verifyCodeCaption"));
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(Pal::dim().name()));
    column->addWidget(title);
    column->addWidget(verifyCodeLabel(spacedCode, px));
    return box;
}
