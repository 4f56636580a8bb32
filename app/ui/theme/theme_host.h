#pragma once

#include "app/ui/theme/app_theme.h"
#include "app/ui/theme/brightness.h"

#include <QPointer>
#include <QWidget>
#include <functional>

// The root view. It builds its one child once and keeps the tree in step with
// the theme mode, the interface language and the platform's appearance and
// languages: after a change it resolves the brightness into Pal, re-reads the
// platform language, installs the matching application palette and then asks
// every Rebuildable descendant to re-read its colours and texts. Widgets are
// refreshed in place, never recreated, so their state survives. A change of
// the colours shown fades from the old look to the new one in 200 ms
// (ThemeTransition); a change of language alone shows at once.
class ThemeTransition;

class ThemeHost : public QWidget {
    Q_OBJECT
public:
    // Makes the host's child for the theme mode in force at construction.
    using Builder = std::function<QWidget *(ThemeMode)>;

    explicit ThemeHost(const Builder &builder, QWidget *parent = nullptr);
    ~ThemeHost() override;

    QWidget *child() const { return m_child; }
    // The fade of the latest change of colours while it runs, else null.
    ThemeTransition *transition() const;

Q_SIGNALS:
    // A refresh pass over the whole tree finished.
    void rebuilt();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyEnvironment();
    void scheduleRebuild();
    void rebuildTree();
    // The host as it is on screen, in the colours last applied.
    QPixmap pictureAsShown();

    QPointer<QWidget> m_child;
    QPointer<ThemeTransition> m_transition;
    Brightness m_shownBrightness = Brightness::Dark;
    bool m_rebuildPending = false;
};
