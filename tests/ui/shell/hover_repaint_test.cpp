/*
 * Checks that four hover-styled buttons repaint both when the pointer enters and when it leaves. A
 * factory builds each button into its own shown window, the pointer is parked away from it, and
 * only then does an event filter start counting paints, so a later rise in the count follows from
 * the pointer move.
 */
#include "app/ui/editors/editor_icon_button.h"
#include "app/ui/editors/project_picker.h"
#include "app/ui/shell/sidebar_nav_entry.h"
#include "app/ui/shell/sidebar_toggle_button.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The event is passed on, so the button still paints while it is being counted.
        return false;
    }
};

// The buttons that draw a hover look repaint when the pointer comes and goes,
// with nothing else changing.
TEST(HoverRepaint, HoverLooksFollowThePointer)
{
    const std::vector<std::pair<const char *, std::function<QWidget *(QWidget *)>>> cases = {
        {"sidebar entry", [](QWidget *parent) { return new SidebarNavEntry(parent); }},
        {"sidebar toggle", [](QWidget *parent) { return new SidebarToggleButton(false, parent); }},
        {"editor icon", [](QWidget *parent) { return new EditorIconButton(EditorIconButton::Glyph::Expand, parent); }},
        {"Space picker", [](QWidget *parent) { return new ProjectPickerPill(parent); }},
    };
    for (const auto &[name, make] : cases) {
        SCOPED_TRACE(name);
        QWidget window;
        window.resize(300, 200);
        QWidget *button = make(&window);
        button->setGeometry(10, 10, 120, 32);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The button covers x 10 to 129 and y 10 to 41, so this point lies well outside it; the
        // short wait lets pending paints finish before counting starts.
        QTest::mouseMove(&window, QPoint(280, 180));
        QTest::qWait(20);

        PaintCounter counter;
        button->installEventFilter(&counter);
        QTest::mouseMove(button, QPoint(20, 10));
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 30000);
        EXPECT_TRUE(button->underMouse());

        // Entering has already raised the count above zero, so leaving needs its own baseline.
        const int beforeLeaving = counter.paints;
        QTest::mouseMove(&window, QPoint(280, 180));
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints > beforeLeaving, 30000);
        EXPECT_FALSE(button->underMouse());
    }
}

} // namespace
