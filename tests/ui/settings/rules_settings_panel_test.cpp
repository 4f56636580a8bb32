/*
 * Drives the settings panel for agent rules and MCP through its own buttons and checks the result
 * in the footer text, the per-file inspections and the files on disk. The fixture opens a notes
 * database in a temporary folder and sets up a temporary home, so publishing and connecting write
 * real files there. A panel inspects the rules files when it is built, but the MCP files wait
 * until their tab is shown. A test that changes a file by hand after that point is therefore
 * working against an older inspection, and several expectations rest on this.
 */
#include "app/agents/agent_file.h"
#include "app/agents/mcp_installer.h"
#include "app/data/store/notes_db.h"
#include "app/ui/settings/agent_panel_texts.h"
#include "app/ui/settings/rules_settings_panel.h"
#include "tests/agents/file_text.h"
#include "tests/agents/temp_home.h"
#include "tests/support/coro_wait.h"
#include "app/common/tr.h"
#include "tests/ui/ui_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Ends in blank lines on purpose: they add to the character count but not to the line count, so
// lines(150) must be reported as 150 lines.
QString lines(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << u"- rule %1"_s.arg(i);
    return list.join(u'\n') + u"\n\n  \n"_s;
}

class RulesSettingsPanelTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        AppLocale::instance().setValue(AppLanguage::En);
        setEnglishShown(true);
        // The database is a shared instance, so it is reset before opening one in this test's own
        // folder.
        NotesDb::resetInstanceForTesting();
        TestCoro::wait(NotesDb::instance().open(m_root.path()));
    }
    void TearDown() override
    {
        // Must happen here, because m_root deletes its folder when the fixture object is
        // destroyed, which is after TearDown.
        NotesDb::resetInstanceForTesting();
        UiFixture::TearDown();
    }

    // Builds a panel on the given tab. Its bootstrap callback finishes without suspending and
    // captures the fixture, so the panel must not outlive the test body.
    std::unique_ptr<RulesSettingsPanel> panel(const QString &rules, AgentPanelTab tab = AgentPanelTab::Rules)
    {
        return std::make_unique<RulesSettingsPanel>(
            rules, [] {}, [this]() -> QCoro::Task<> {
                ++bootstraps;
                co_return;
            },
            tab, true);
    }

    QTemporaryDir m_root;
    TempHome home;
    int bootstraps = 0;
};

TEST_F(RulesSettingsPanelTest, TheSizeLineTurnsAmberAfter150Lines)
{
    struct Case {
        QString rules;
        QString text;
        bool tooLong;
    };
    // 150 lines is still accepted and 151 is the first count marked too long. The third case has 8
    // UTF-16 units but must show 7 characters, so QString::size() would not do for it. Whitespace
    // alone counts as empty.
    const Case cases[] = {
        {lines(150), u"150 lines · %1 chars"_s.arg(lines(150).size()), false},
        {lines(151), u"151 lines · %1 chars"_s.arg(lines(151).size()), true},
        {u"规则 😀\r\n二"_s, u"2 lines · 7 chars"_s, false},
        {u" \n\t"_s, u"Rules are empty"_s, false},
    };
    for (const Case &c : cases) {
        const AgentPanelTexts::RulesSize size = AgentPanelTexts::rulesSize(c.rules);
        EXPECT_EQ(size.text, c.text);
        EXPECT_EQ(size.tooLong, c.tooLong) << c.text.toStdString();
        const auto shown = panel(c.rules);
        EXPECT_EQ(shown->sizeLine()->text(), c.text);
        // The colour is looked up in the style sheet as #AARRGGBB, so the label has to write the
        // amber in that same form.
        EXPECT_EQ(shown->sizeLine()->styleSheet().contains(AgentPanelTexts::amber().name(QColor::HexArgb)), c.tooLong);
    }
}

TEST_F(RulesSettingsPanelTest, BlankRulesDisableEveryPublishAction)
{
    const auto shown = panel(u"  \n"_s);
    EXPECT_FALSE(shown->rulesScanning());
    // The loop below calls through the row pointers, so a wrong number of rows must stop the test
    // here.
    ASSERT_EQ(shown->ruleInspections().size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(shown->rowAction(i)->isEnabled()) << i;
    EXPECT_FALSE(shown->footerAction()->isEnabled());
}

TEST_F(RulesSettingsPanelTest, PublishingCountsWhatItWroteAndRescans)
{
    const auto shown = panel(u"# Rules\nbe brief\n"_s);
    EXPECT_FALSE(shown->mcpScanned()) << "the MCP scan waits for its tab";
    const QList<AgentTarget> targets = defaultTargets();
    // These two files already hold the rules, yet the panel inspected them while they were
    // missing. Publishing goes by that inspection and counts 5 targets, not 3.
    FileText::write(targets[0].path, QByteArray("# Rules\nbe brief\n"));
    FileText::write(targets[1].path, QByteArray("# Rules\nbe brief\n"));
    shown->footerAction()->click(); // the scan above ran before these files existed: 5 pending
    EXPECT_EQ(shown->footerMessage(), u"Published to 5 targets"_s);
    EXPECT_FALSE(shown->footerAction()->isEnabled());
    EXPECT_EQ(shown->ruleInspections()[2].status, RuleStatus::Synced);

    // One target now differs from the rules. A second panel is built because its construction is
    // what inspects the files again.
    QFile::remove(targets[3].path);
    FileText::write(targets[3].path, QByteArray("other\n"));
    const auto again = panel(u"# Rules\nbe brief\n"_s);
    EXPECT_EQ(again->ruleInspections()[3].status, RuleStatus::Different);
    EXPECT_EQ(again->rowAction(0), nullptr) << "a synced file has nothing to do";
    again->rowAction(3)->click();
    // Only the clicked row is published, and the previous content of that file must survive in its
    // backup.
    EXPECT_EQ(again->footerMessage(), u"Published to 1 targets"_s);
    EXPECT_EQ(FileText::read(AgentFile::backupPath(targets[3].path)), u"other\n"_s);
}

TEST_F(RulesSettingsPanelTest, TheMcpTabScansOnceAndReportsEachFile)
{
    const QList<McpTarget> targets = defaultMcpTargets();
    // Invalid JSON, so the inspection of row 1 carries a parse error while the other rows stay
    // usable.
    FileText::write(targets[1].configPath, QByteArray("{\"mcpServers\": {,}}"));
    const auto shown = panel(u"r"_s);
    shown->setTab(AgentPanelTab::Mcp);
    ASSERT_TRUE(shown->mcpScanned());
    ASSERT_TRUE(shown->scriptPath().has_value());
    EXPECT_EQ(*shown->scriptPath(), QDir(m_root.path()).filePath(u"tessaline_mcp.py"_s));
    ASSERT_EQ(shown->mcpInspections().size(), 5);
    EXPECT_TRUE(shown->mcpInspections()[1].error->startsWith(u"Parse failed: "_s));

    // The row with the broken file can still be clicked; the attempt fails and the footer names
    // the file with its cause.
    shown->rowAction(1)->click();
    EXPECT_TRUE(shown->footerMessage().startsWith(u"Failed to write ~/.cursor/mcp.json: "_s))
        << shown->footerMessage().toStdString();

    // The same row button toggles: the first click connects and the second removes, since the row
    // is refreshed after each action.
    shown->rowAction(0)->click();
    EXPECT_EQ(shown->footerMessage(), u"Connected Tessaline MCP for Claude Code (restart the Agent to apply)"_s);
    EXPECT_EQ(shown->mcpInspections()[0].status, McpStatus::Installed);
    shown->rowAction(0)->click(); // now "Remove"
    EXPECT_EQ(shown->footerMessage(), u"Removed Tessaline MCP from Claude Code"_s);
    EXPECT_EQ(shown->mcpInspections()[0].status, McpStatus::Missing);

    // The file is valid again on disk, but the stored error stays because changing tabs does not
    // scan. Connecting from the footer then reaches 5 targets, including this one and the one just
    // removed.
    FileText::write(targets[1].configPath, QByteArray("{}"));
    shown->setTab(AgentPanelTab::Rules);
    shown->setTab(AgentPanelTab::Mcp);
    EXPECT_TRUE(shown->mcpInspections()[1].error.has_value()) << "no second scan on switching back";
    shown->footerAction()->click();
    EXPECT_EQ(shown->footerMessage(), u"Connected 5 Agents (restart them to apply)"_s);
    EXPECT_FALSE(shown->footerAction()->isEnabled());
}

TEST_F(RulesSettingsPanelTest, WithoutHomeTheScriptIsStillInstalledAndNothingIsListed)
{
    // Replaces the fixture's home for this test. The script lives beside the database in m_root,
    // so it can be installed without a home, whereas both lists of targets depend on one and come
    // out empty.
    TempHome none(TempHome::Mode::Unset);
    const auto shown = panel(u"r"_s, AgentPanelTab::Mcp);
    EXPECT_TRUE(shown->mcpScanned());
    EXPECT_TRUE(shown->scriptPath().has_value());
    EXPECT_TRUE(shown->mcpInspections().isEmpty());
    EXPECT_FALSE(shown->footerAction()->isEnabled());
    EXPECT_TRUE(shown->ruleInspections().isEmpty());
}

TEST_F(RulesSettingsPanelTest, ACopiedPathAndTheBootstrapButtonAct)
{
    const auto shown = panel(u"r"_s, AgentPanelTab::Mcp);
    shown->findChild<QPushButton *>(u"BootstrapMemory"_s)->click();
    EXPECT_EQ(bootstraps, 1);
    const QList<QPushButton *> buttons = shown->findChildren<QPushButton *>();
    // The button is found by its English label, which is why SetUp fixes the language.
    for (QPushButton *button : buttons) {
        if (button->text() == u"Copy Path"_s)
            button->click();
    }
    EXPECT_EQ(QApplication::clipboard()->text(), *shown->scriptPath());
    EXPECT_EQ(shown->footerMessage(), u"MCP script path copied"_s);
}

} // namespace
