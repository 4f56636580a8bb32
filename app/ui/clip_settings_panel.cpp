/*
 * Supplies the icon, object name and two-language texts of one settings page, while
 * SettingsPanelFrame does the rest.
 */
#include "app/ui/clip_settings_panel.h"

#include "app/common/tr.h"
#include "app/ui/l10n.h"

ClipSettingsPanel::ClipSettingsPanel(bool embedded, QWidget *parent)
    : SettingsPanelFrame(LineGlyphKind::BookmarkPlus, embedded, parent)
{
    setObjectName(QStringLiteral("ClipSettingsPanel"));
    // Runs here because virtual calls made from the base constructor would not reach this class's
    // overrides.
    rebuild();
}

QString ClipSettingsPanel::heading() const
{
    return L10n::webClipper();
}

QString ClipSettingsPanel::description() const
{
    return trPair(QStringLiteral("支持 Chrome / Edge / Arc / Brave，剪藏正文、图片、视频与评论到本地。"),
                  QStringLiteral("Works with Chrome, Edge, Arc, and Brave. Clips articles, images, videos, and "
                                 "comments locally."));
}
