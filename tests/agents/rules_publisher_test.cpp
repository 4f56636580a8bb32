/*
 * Exercises publishing one text of rules to the instruction files of several agents, using real
 * files under a temporary HOME. The targets come from `defaultTargets()`, which depends on HOME
 * and on the interface language, so the fixture sets both before a test body runs. Tests then
 * drive inspect and publish as coroutines, waiting for each to finish before looking at the disk.
 * What is checked is the status an inspection reports, the exact text written, the backup left
 * beside it and the cases where publishing must leave the disk as it was.
 */
#include "app/agents/agent_file.h"
#include "app/agents/rules_publisher.h"
#include "app/common/app_error.h"
#include "tests/agents/failure_of.h"
#include "tests/agents/file_text.h"
#include "tests/agents/temp_home.h"
#include "tests/data/shown_language.h"
#include "tests/support/coro_wait.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class RulesPublisherTest : public testing::Test {
protected:
    // Blocks until the inspection coroutine is done, so that a status can be compared directly
    // inside an assertion.
    RuleInspection inspect(const AgentTarget &t, const QString &rules) const
    {
        return TestCoro::wait(RulesPublisher::inspect(t, rules));
    }
    // Built before the test body, so targets asked for there resolve inside the temporary folder
    // and not in the real home of whoever runs the tests.
    TempHome home;
    ShownLanguage english{true};
};

TEST_F(RulesPublisherTest, TargetsFollowHomeAndTheInterfaceLanguage)
{
    QStringList rows;
    for (const AgentTarget &t : defaultTargets())
        rows << t.name + u'|' + t.display();
    EXPECT_EQ(rows, QStringList({u"Codex|~/.codex/AGENTS.md"_s, u"Claude Code|~/.claude/CLAUDE.md"_s,
                                 u"Gemini / Antigravity|~/.gemini/GEMINI.md"_s,
                                 u"OpenCode|~/.config/opencode/AGENTS.md"_s, u"Shared agents|~/.agents/AGENTS.md"_s}));
    {
        // Overrides the fixture's English only within this block; the name is computed when
        // `defaultTargets()` is called, so a list fetched earlier would keep its English name.
        ShownLanguage chinese(false);
        EXPECT_EQ(defaultTargets().last().name, u"共享 agents"_s);
    }
    // Nested inside the fixture's `home`: it remembers that folder as the previous HOME and
    // restores it at the end of the test, before `home` itself restores the original.
    TempHome none(TempHome::Mode::Unset);
    EXPECT_TRUE(defaultTargets().isEmpty());
}

TEST_F(RulesPublisherTest, NormalizingLeavesLineFeedsAndOneFinalLineFeed)
{
    // Trailing whitespace goes but leading indentation stays, as it can carry meaning in Markdown.
    // A lone carriage return counts as a line break too: "a\r\nb\rc" becomes three lines. Blank
    // input still ends up as one line feed, not as an empty string.
    const std::pair<QString, QString> cases[] = {
        {u"a\r\nb\rc"_s, u"a\nb\nc\n"_s},
        {u"rules  \t\n\n\n"_s, u"rules\n"_s},
        {u"  indented first\n"_s, u"  indented first\n"_s},
        {u""_s, u"\n"_s},
        {u" \r\n\t "_s, u"\n"_s},
    };
    for (const auto &[rules, normalized] : cases)
        EXPECT_EQ(RulesPublisher::normalize(rules), normalized) << rules.toStdString();
}

TEST_F(RulesPublisherTest, PublishingWritesNormalizedRulesWithOneBackupPerChange)
{
    const AgentTarget t = defaultTargets()[3]; // under .config/opencode, which does not exist yet
    // A file that isn't there yet is an ordinary state: Missing without an error. An unreadable
    // file also reports Missing, so only the error field tells the two apart.
    EXPECT_EQ(inspect(t, u"x"_s).status, RuleStatus::Missing);
    EXPECT_FALSE(inspect(t, u"x"_s).error.has_value());

    TestCoro::wait(RulesPublisher::publish(t, u"# Rules\r\nBe brief.  \n\n"_s));
    EXPECT_EQ(FileText::read(t.path), u"# Rules\nBe brief.\n"_s);
    // The first publish had nothing to replace, hence no backup.
    EXPECT_FALSE(QFileInfo::exists(AgentFile::backupPath(t.path)));
    EXPECT_EQ(inspect(t, u"# Rules\nBe brief."_s).status, RuleStatus::Synced);
    EXPECT_EQ(inspect(t, u"# Rules\nBe briefer."_s).status, RuleStatus::Different);

    // The rules passed to inspect are normalized before comparing but the file's own text is not,
    // so a file with the same words and CRLF endings still counts as Different and gets rewritten.
    FileText::write(t.path, u"# Rules\r\nBe brief.\r\n"_s);
    EXPECT_EQ(inspect(t, u"# Rules\nBe brief."_s).status, RuleStatus::Different) << "carriage returns differ";
    // Narrowed to the owner before publishing, to show that replacing the file neither widens its
    // permissions nor gives the backup wider ones.
    ASSERT_TRUE(QFile::setPermissions(t.path, QFile::ReadOwner | QFile::WriteOwner));
    TestCoro::wait(RulesPublisher::publish(t, u"# Rules\nBe brief."_s));
    EXPECT_EQ(FileText::read(AgentFile::backupPath(t.path)), u"# Rules\r\nBe brief.\r\n"_s);
    EXPECT_EQ(QFile::permissions(AgentFile::backupPath(t.path)), QFile::permissions(t.path));
    EXPECT_EQ(QFile::permissions(t.path) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    // Removed so that the next check can tell a backup newly made from the one left by the
    // previous publish.
    QFile::remove(AgentFile::backupPath(t.path));
    TestCoro::wait(RulesPublisher::publish(t, u"# Rules\nBe brief."_s));
    EXPECT_FALSE(QFileInfo::exists(AgentFile::backupPath(t.path))) << "same rules, no backup";
}

TEST_F(RulesPublisherTest, BlankRulesAreRefusedAndCompareAsOneLineFeed)
{
    const AgentTarget t = defaultTargets()[0];
    for (const QString &blank : {u""_s, u" \n\t\r\n"_s}) {
        const QString failure = failureOf(RulesPublisher::publish(t, blank));
        EXPECT_TRUE(failure.endsWith(u"Rules are empty; write something before publishing"_s)) << failure.toStdString();
        EXPECT_FALSE(QFileInfo::exists(t.path));
    }
    // Blank rules can't be published, yet they can be compared: they normalize to "\n", which is
    // exactly what this file holds.
    FileText::write(t.path, QByteArray("\n"));
    EXPECT_EQ(inspect(t, u"  "_s).status, RuleStatus::Synced);
}

// Each situation takes a target of its own, so the folder, the bad bytes and the link don't affect
// one another.
TEST_F(RulesPublisherTest, FoldersUnreadableFilesAndLinksAreReportedNotReplaced)
{
    const QList<AgentTarget> targets = defaultTargets();
    QDir().mkpath(targets[0].path); // a folder where the file belongs
    EXPECT_EQ(inspect(targets[0], u"r"_s).status, RuleStatus::Missing);
    EXPECT_FALSE(inspect(targets[0], u"r"_s).error.has_value());
    EXPECT_FALSE(failureOf(RulesPublisher::publish(targets[0], u"r"_s)).isEmpty());
    EXPECT_TRUE(QFileInfo(targets[0].path).isDir());

    // The byte 0xff can't occur in UTF-8, so the file exists but can't be read as text.
    FileText::write(targets[1].path, QByteArray("bad \xff\n"));
    const RuleInspection unreadable = inspect(targets[1], u"r"_s);
    EXPECT_EQ(unreadable.status, RuleStatus::Missing);
    EXPECT_TRUE(unreadable.error.has_value());

    const QString real = home.filePath(u"dotfiles/GEMINI.md"_s);
    FileText::write(real, QByteArray("mine\n"));
    QDir().mkpath(QFileInfo(targets[2].path).absolutePath());
    // Inspecting follows the link and compares the text behind it, while publishing refuses.
    // Replacing the link would cut it off from the file it stands for, so that file must still
    // read "mine" afterwards.
    ASSERT_TRUE(QFile::link(real, targets[2].path));
    EXPECT_EQ(inspect(targets[2], u"mine"_s).status, RuleStatus::Synced);
    EXPECT_TRUE(failureOf(RulesPublisher::publish(targets[2], u"other"_s)).contains(u"symbolic link"_s));
    EXPECT_EQ(FileText::read(real), u"mine\n"_s);
}

TEST_F(RulesPublisherTest, PublishAllWritesOnlyWhatIsNotSynced)
{
    const QList<AgentTarget> targets = defaultTargets();
    TestCoro::wait(RulesPublisher::publish(targets[1], u"r"_s));
    TestCoro::wait(RulesPublisher::publish(targets[4], u"r"_s));
    const QList<RuleInspection> inspections = TestCoro::wait(RulesPublisher::inspectAll(targets, u"r"_s));
    // Five targets, two of them already holding "r", leave three to write; the return value counts
    // the writes, not the targets.
    EXPECT_EQ(TestCoro::wait(RulesPublisher::publishAll(inspections, u"r"_s)), 3);
    for (const RuleInspection &i : TestCoro::wait(RulesPublisher::inspectAll(targets, u"r"_s)))
        EXPECT_EQ(i.status, RuleStatus::Synced) << i.target.name.toStdString();
}

} // namespace
