/*
 * Checks which sources the memory bootstrap dialog offers, how selection changes its count, and
 * when its prompt preview is built. TempHome decides what can be detected, so it has to be set up
 * before the dialog is constructed and stay alive beside it.
 */
#include "app/ui/memory/memory_bootstrap_dialog.h"
#include "tests/agents/temp_home.h"
#include "app/common/tr.h"
#include "tests/ui/ui_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class MemoryBootstrapDialogTest : public UiFixture {
protected:
    // The expected texts are English, so the language is set before a test builds its dialog.
    void SetUp() override
    {
        UiFixture::SetUp();
        AppLocale::instance().setValue(AppLanguage::En);
        setEnglishShown(true);
    }

    // The stored name is Chinese while the slug is "profile". The dialog title quotes the stored
    // name, but the English prompt says "Personal Profile".
    static MemoryScene profile()
    {
        MemoryScene scene;
        scene.uuid = u"p"_s;
        scene.name = u"个人底色"_s;
        scene.slug = u"profile"_s;
        return scene;
    }
};

TEST_F(MemoryBootstrapDialogTest, WithoutHomeOnlyTheLibraryIsOfferedAndSelected)
{
    TempHome none(TempHome::Mode::Unset);
    MemoryBootstrapDialog dialog({profile()}, std::nullopt);
    EXPECT_FALSE(dialog.scanning());
    EXPECT_EQ(dialog.sources().size(), 1);
    EXPECT_EQ(dialog.countText(), u"1 selected"_s);
    EXPECT_EQ(dialog.titleText(), u"Bootstrap Memory from Agents"_s);
    EXPECT_FALSE(dialog.findChild<QPushButton *>(u"UndetectedToggle"_s));

    // The last source may be deselected too. Copying stays possible with none chosen; the prompt
    // then says that no external directories were selected, and copying closes the dialog as
    // accepted.
    dialog.toggleSource(u"tessaline_library"_s);
    EXPECT_EQ(dialog.countText(), u"0 selected"_s);
    EXPECT_TRUE(dialog.copyButton()->isEnabled());
    dialog.copyPrompt();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(u"- (No external directories selected"_s));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(MemoryBootstrapDialogTest, SelectionFollowsTapsAndThePreviewFollowsTheNotes)
{
    TempHome home;
    // This directory is what makes the sessions source count as detected, so it is created ahead
    // of the dialog. Detected sources start selected together with the library, which gives the
    // count of 2.
    QDir().mkpath(home.filePath(u".codex/sessions"_s));
    MemoryBootstrapDialog dialog({profile()}, profile());
    EXPECT_EQ(dialog.titleText(), u"Bootstrap \"个人底色\" with Agent"_s);
    EXPECT_EQ(dialog.selection(), QSet<QString>({u"codex_sessions"_s, u"tessaline_library"_s}));
    dialog.toggleSource(u"claude_rules"_s); // not on this machine: cannot be chosen
    EXPECT_EQ(dialog.countText(), u"2 selected"_s);
    ASSERT_TRUE(dialog.findChild<QPushButton *>(u"UndetectedToggle"_s));
    EXPECT_TRUE(dialog.findChild<QPushButton *>(u"UndetectedToggle"_s)->text().endsWith(u"Not detected locally (8)"_s));
    dialog.toggleUndetected();
    dialog.toggleSource(u"codex_sessions"_s);
    EXPECT_EQ(dialog.countText(), u"1 selected"_s);

    dialog.notesField()->setPlainText(u"look at ~/a.md"_s);
    EXPECT_TRUE(dialog.preview()->toPlainText().isEmpty()) << "nothing is built while the preview is hidden";
    dialog.togglePreview();
    EXPECT_TRUE(dialog.preview()->toPlainText().startsWith(u"Please help me bootstrap my Tessaline Personal Memory, "
                                                           "focusing on the \"Personal Profile\""_s));
    // Once the preview is open, a change of the notes rebuilds it at once, and it stays equal to
    // prompt().
    dialog.notesField()->setPlainText(u"look at ~/b.md"_s);
    EXPECT_TRUE(dialog.preview()->toPlainText().contains(u"\nlook at ~/b.md\n"_s));
    EXPECT_EQ(dialog.countText(), u"1 selected"_s);
    EXPECT_EQ(dialog.preview()->toPlainText(), dialog.prompt());
}

} // namespace
