/*
 * Builds the page's contents in code: the constructor makes a scroll area with an empty column,
 * and rebuild() fills that column from the three static lists. A tile takes its selected state
 * when it is made, so a tap does not move the highlight by itself: it sets the mode on AppTheme or
 * the language on AppLocale, and the highlight follows with the next rebuild(). The lists
 * translate their labels at the call, so a rebuild also brings the texts to the current language.
 */
#include "app/ui/settings/settings_general_tab.h"

#include "app/common/tr.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/theme/pal.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

namespace {

// One choice: 40 high, its optional icon and label centred.
class ChoiceTile final : public QWidget {
public:
    ChoiceTile(std::optional<LineGlyphKind> icon, const QString &label, bool selected, std::function<void()> onTap)
        : m_icon(icon)
        , m_label(label)
        , m_selected(selected)
        , m_onTap(std::move(onTap))
    {
        setFixedHeight(40);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
        // The class is local to this file, so the state is also set as a dynamic property that can
        // be read through a plain QWidget.
        setProperty("selected", selected);
    }
    bool selected() const { return m_selected; }
    QString label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor outline = m_selected ? Pal::accentText() : Pal::border();
        if (m_selected)
            outline.setAlphaF(0.65f);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(m_selected ? Pal::accentTint() : Pal::cardAlt());
        // A one pixel pen is centred on its path, so the half pixel inset keeps the whole outline
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);

        const QColor ink = m_selected ? Pal::accentText() : Pal::text();
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(m_selected ? QFont::Medium : QFont::Normal);
        const int textWidth = QFontMetrics(f).horizontalAdvance(m_label);
        const int iconSize = m_icon ? 16 : 0;
        const int gap = m_icon ? 7 : 0;
        // Icon, gap and label are centred as one group. With a width of 200, a label of 40 and an
        // icon, x is (200 - 40 - 16 - 7) / 2 = 68 and the label starts at 68 + 16 + 7 = 91.
        // Without an icon both extras are 0 and the label alone is centred.
        int x = (width() - textWidth - iconSize - gap) / 2;
        if (m_icon) {
            LineGlyph::paint(painter, QRectF(x, (height() - iconSize) / 2.0, iconSize, iconSize), *m_icon,
                             m_selected ? Pal::accentText() : Pal::meta());
            x += iconSize + gap;
        }
        painter.setFont(f);
        painter.setPen(ink);
        // The two extra pixels leave room for a last letter that reaches past its measured
        // advance.
        painter.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_onTap)
            m_onTap();
    }

private:
    std::optional<LineGlyphKind> m_icon;
    QString m_label;
    bool m_selected;
    std::function<void()> m_onTap;
};

// The label has no parent yet; the layout it is added to hands it to the page. ink.name() gives
// the colour without its alpha, so a translucent ink would come out opaque.
QLabel *text(const QString &content, const QColor &ink, int px, int weight = 400)
{
    auto *label = new QLabel(content);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                             .arg(ink.name())
                             .arg(px)
                             .arg(weight));
    return label;
}

} // namespace

QList<SettingsGeneralTab::ThemeChoice> SettingsGeneralTab::themeChoices()
{
    return {
        {ThemeMode::Dark, LineGlyphKind::Moon, trPair(QStringLiteral("深色"), QStringLiteral("Dark"))},
        {ThemeMode::Light, LineGlyphKind::Sun, trPair(QStringLiteral("白天"), QStringLiteral("Light"))},
        {ThemeMode::System, LineGlyphKind::AutoBrightness, L10n::langSystem()},
    };
}

QList<SettingsGeneralTab::LanguageChoice> SettingsGeneralTab::languageChoices()
{
    return {
        {AppLanguage::System, L10n::langSystem()},
        {AppLanguage::Zh, QStringLiteral("简体中文")},
        {AppLanguage::En, QStringLiteral("English")},
    };
}

// Text for display: no key is bound here, so a changed shortcut has to be changed in this list as
// well.
QList<SettingsGeneralTab::ShortcutRow> SettingsGeneralTab::shortcutRows()
{
    return {
        {trPair(QStringLiteral("打开设置"), QStringLiteral("Open Settings")), QStringLiteral("Ctrl+,")},
        {trPair(QStringLiteral("新建笔记 / 文章"), QStringLiteral("New Note / Article")), QStringLiteral("Ctrl+N")},
        {trPair(QStringLiteral("全局搜索"), QStringLiteral("Search")), QStringLiteral("Ctrl+F")},
        {trPair(QStringLiteral("收起 / 展开侧栏"), QStringLiteral("Toggle Sidebar")), QStringLiteral("Ctrl+\\")},
        {trPair(QStringLiteral("正文全屏"), QStringLiteral("Toggle Fullscreen")), QStringLiteral("Ctrl+Shift+F")},
    };
}

SettingsGeneralTab::SettingsGeneralTab(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsGeneralTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the scroll area, which lets the tiles share the full row and
    // fits with the horizontal bar being off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *body = new QWidget();
    m_column = new QVBoxLayout(body);
    // The dialog's close button sits over the top right corner.
    m_column->setContentsMargins(28, 24, 56, 24);
    m_column->setSpacing(0);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    // Needs m_column, so it comes last. Called from a constructor, it runs this class's own
    // version even if a subclass overrides it.
    rebuild();
}

void SettingsGeneralTab::rebuild()
{
    // Empties the column first. An item is a widget, a row layout or a spacer; the spacer needs no
    // more than the delete at the end of the loop.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w;
        else if (QLayout *row = item->layout()) {
            // Deleting a layout leaves its widgets alive as children of the body, so tiles and
            // shortcut labels are deleted by hand. For a stretch, widget() is null and the delete
            // does nothing. One level of nesting is handled, which is as deep as the rows below
            // go.
            while (QLayoutItem *inner = row->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item;
    }
    m_column->addWidget(text(trPair(QStringLiteral("通用"), QStringLiteral("General")), Pal::textStrong(), 17, 600));
    m_column->addSpacing(6);
    m_column->addWidget(text(trPair(QStringLiteral("外观、显示语言与桌面端基础偏好设置。"),
                                    QStringLiteral("Appearance, display language, and basic desktop preferences.")),
                             Pal::meta(), 12));
    const auto section = [this](const QString &title) {
        m_column->addSpacing(22);
        m_column->addWidget(text(title, Pal::meta(), 12, 600));
        m_column->addSpacing(10);
    };
    const auto tiles = [this](QList<QWidget *> row) {
        auto *layout = new QHBoxLayout();
        layout->setSpacing(10);
        // Equal stretch gives the tiles of a row the same share of its width.
        for (QWidget *tile : row)
            layout->addWidget(tile, 1);
        m_column->addLayout(layout);
    };

    section(trPair(QStringLiteral("外观主题"), QStringLiteral("Appearance")));
    QList<QWidget *> themeTiles;
    for (const ThemeChoice &choice : themeChoices()) {
        // Copied because the tap handler outlives the list that choice refers to.
        const ThemeMode mode = choice.mode;
        auto *tile = new ChoiceTile(choice.icon, choice.label, AppTheme::instance().value() == mode,
                                    [mode] { AppTheme::instance().setMode(mode); });
        tile->setObjectName(QStringLiteral("ThemeTile"));
        themeTiles << tile;
    }
    tiles(themeTiles);

    section(L10n::language());
    QList<QWidget *> languageTiles;
    for (const LanguageChoice &choice : languageChoices()) {
        const AppLanguage language = choice.language;
        auto *tile = new ChoiceTile(std::nullopt, choice.label, AppLocale::instance().value() == language,
                                    [language] { AppLocale::instance().setLanguage(language); });
        tile->setObjectName(QStringLiteral("LanguageTile"));
        languageTiles << tile;
    }
    tiles(languageTiles);

    m_column->addSpacing(24);
    auto *divider = new QWidget();
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(Pal::rule().name()));
    m_column->addWidget(divider);

    section(trPair(QStringLiteral("快捷键"), QStringLiteral("Shortcuts")));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const ShortcutRow &shortcut : shortcutRows()) {
        auto *row = new QHBoxLayout();
        row->setContentsMargins(0, 5, 0, 5);
        QLabel *action = text(shortcut.action, Pal::text(), 13);
        action->setObjectName(QStringLiteral("ShortcutAction"));
        row->addWidget(action);
        row->addStretch(1);
        auto *keys = new QLabel(shortcut.keys);
        keys->setObjectName(QStringLiteral("ShortcutKeys"));
        // The four values go in with a single arg() call, so a percent sign in the font family is
        // not taken for another placeholder.
        keys->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 5px;"
                           " padding: 2px 8px; font-family: \"%4\"; font-size: 12px; }")
                .arg(Pal::meta().name(), Pal::cardAlt().name(), Pal::border().name(), fixed.family()));
        row->addWidget(keys);
        m_column->addLayout(row);
    }
    // Takes up the spare height, so the rows stay together at the top when the dialog is tall.
    m_column->addStretch(1);
}
