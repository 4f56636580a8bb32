/*
 * Checks how dangerous menu items are marked and drawn. One test fills the style option a menu
 * paints from and reads its palette in both brightnesses; the other builds a note's row menu and
 * collects the data of the actions marked dangerous.
 */
#include "app/ui/widgets/popup_menu.h"

#include "app/ui/shell/note_list_pane.h"
#include "app/ui/theme/pal.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/ui_fixture.h"

#include <QStyleOptionMenuItem>

namespace {

class PopupMenuTest : public UiFixture {};

TEST_F(PopupMenuTest, ADangerousItemIsDrawnWhollyInTheDangerColour)
{
    for (const Brightness brightness : {Brightness::Dark, Brightness::Light}) {
        // Set before the menu is built and the danger colour is read. The next test is unaffected,
        // as the fixture's SetUp sets dark again.
        Pal::setBrightness(brightness);
        PopupMenu menu;
        QAction *pin = menu.addAction(QStringLiteral("Pin"));
        QAction *remove = menu.addAction(QStringLiteral("Delete"));
        PopupMenu::setDanger(remove);
        EXPECT_FALSE(PopupMenu::isDanger(pin));
        EXPECT_TRUE(PopupMenu::isDanger(remove));

        QStyleOptionMenuItem option;
        menu.initStyleOption(&option, remove);
        for (const QPalette::ColorRole role :
             {QPalette::Text, QPalette::ButtonText, QPalette::WindowText, QPalette::HighlightedText})
            EXPECT_EQ(option.palette.color(role), Pal::danger()) << int(role);

        // The option is reused after the dangerous item, so this also shows that the danger colour
        // does not carry over to an ordinary one.
        menu.initStyleOption(&option, pin);
        EXPECT_NE(option.palette.color(QPalette::Text), Pal::danger());
    }
}

TEST_F(PopupMenuTest, OnlyDeleteIsDangerousInANotesMenu)
{
    Note note;
    note.kind = NoteKind::Memo;
    std::unique_ptr<QMenu> menu(NoteListPane::createRowMenu(note));
    QStringList dangerous;
    for (const QAction *action : menu->actions()) {
        if (PopupMenu::isDanger(action))
            dangerous << action->data().toString();
    }
    EXPECT_EQ(dangerous, QStringList{QStringLiteral("delete")});
}

} // namespace
