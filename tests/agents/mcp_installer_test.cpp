/*
 * Checks how the installer adds, judges and removes the "tessaline" entry in the configuration
 * files of five agents, and how it copies the script they run. Each test works in a temporary
 * home: it writes a configuration file, runs inspect, install or uninstall to completion through
 * the fixture's helpers, then compares the status, the exact file text and the backup beside it.
 * Later steps in a test often build on the files left by earlier ones, so their order matters.
 */
#include "app/agents/agent_file.h"
#include "app/agents/mcp_installer.h"
#include "app/agents/toml_section.h"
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

// Only written into and compared with configuration text, so no file has to exist at this path.
const QString scriptPath = u"/lib/Tessaline/tessaline_mcp.py"_s;

class McpInstallerTest : public testing::Test {
protected:
    // An unknown id records a failure and returns an empty target, so the test goes on but cannot
    // pass.
    McpTarget target(const QString &id) const
    {
        for (const McpTarget &t : defaultMcpTargets(home.path())) {
            if (t.id == id)
                return t;
        }
        ADD_FAILURE() << "no target " << id.toStdString();
        return {};
    }

    // A different path asks whether an entry is current for a script that has moved.
    McpInspection inspect(const McpTarget &t, const QString &path = scriptPath) const
    {
        return TestCoro::wait(McpInstaller::inspect(t, path));
    }
    void install(const McpTarget &t, const QString &path = scriptPath) const
    {
        // An AppError from the task passes through here and fails the test; tests that expect one
        // call failureOf instead.
        TestCoro::wait(McpInstaller::install(t, path));
    }
    void uninstall(const McpTarget &t) const { TestCoro::wait(McpInstaller::uninstall(t)); }

    static QString backupOf(const McpTarget &t) { return AgentFile::backupPath(t.configPath); }

    TempHome home;
    // Several tests compare the start of failure texts, which are the English ones.
    ShownLanguage english{true};
};

TEST_F(McpInstallerTest, TargetsLiveUnderTheHomeFolderInAFixedOrder)
{
    const QList<McpTarget> targets = defaultMcpTargets();
    ASSERT_EQ(targets.size(), 5);
    QStringList rows;
    // One row per target keeps a mismatch readable. The last column is the format's number: 0 for
    // files with "mcpServers", 1 for OpenCode's JSON, 2 for Codex's TOML.
    for (const McpTarget &t : targets)
        rows << t.id + u'|' + t.name + u'|' + t.display() + u'|' + QString::number(int(t.format));
    EXPECT_EQ(rows, QStringList({u"claude|Claude Code|~/.claude.json|0"_s, u"cursor|Cursor|~/.cursor/mcp.json|0"_s,
                                 u"antigravity|Antigravity / Gemini|~/.gemini/antigravity/mcp_config.json|0"_s,
                                 u"codex|Codex|~/.codex/config.toml|2"_s,
                                 u"opencode|OpenCode|~/.config/opencode/opencode.json|1"_s}));
    // The display shortens only the current home to "~"; a target under another folder shows its
    // full path.
    EXPECT_EQ(defaultMcpTargets(u"/elsewhere"_s).first().display(), u"/elsewhere/.claude.json"_s);
    // Without a usable home there is nowhere to look, so the target list is empty and the summary
    // neither finds an agent nor asks for a nudge.
    for (const TempHome::Mode mode : {TempHome::Mode::Unset, TempHome::Mode::Empty}) {
        TempHome none(mode);
        EXPECT_TRUE(defaultMcpTargets().isEmpty());
        const AgentConnectionSummary summary = TestCoro::wait(McpInstaller::detectConnectionSummary());
        EXPECT_TRUE(summary.detectedNames.isEmpty());
        EXPECT_FALSE(summary.anyInstalled);
        EXPECT_FALSE(summary.shouldNudge());
    }
}

TEST_F(McpInstallerTest, AMissingFileIsCreatedWithOnlyTheEntryAndNoBackup)
{
    struct Case {
        const char *id;
        QString written;
    };
    // The texts are compared whole, so two-space indentation, member order and the final newline
    // all count. OpenCode takes the interpreter and script in one "command" array and has an
    // "enabled" member; the others keep "command" and "args" apart.
    const Case cases[] = {
        {"claude", u"{\n  \"mcpServers\": {\n    \"tessaline\": {\n      \"command\": \"python3\",\n      \"args\": [\n"
                   "        \"/lib/Tessaline/tessaline_mcp.py\"\n      ]\n    }\n  }\n}\n"_s},
        {"opencode", u"{\n  \"mcp\": {\n    \"tessaline\": {\n      \"type\": \"local\",\n      \"command\": [\n"
                     "        \"python3\",\n        \"/lib/Tessaline/tessaline_mcp.py\"\n      ],\n"
                     "      \"enabled\": true\n    }\n  }\n}\n"_s},
        {"codex", u"[mcp_servers.tessaline]\ncommand = \"python3\"\nargs = [\"/lib/Tessaline/tessaline_mcp.py\"]\n"_s},
    };
    for (const Case &c : cases) {
        const McpTarget t = target(QString::fromLatin1(c.id));
        const McpInspection before = inspect(t);
        EXPECT_EQ(before.status, McpStatus::Missing) << c.id;
        EXPECT_FALSE(before.error.has_value()) << c.id;
        // Removing from a file that does not exist must succeed and must not create it.
        uninstall(t);
        EXPECT_FALSE(QFileInfo::exists(t.configPath)) << c.id;

        install(t);
        EXPECT_EQ(FileText::read(t.configPath), c.written) << c.id;
        EXPECT_FALSE(QFileInfo::exists(backupOf(t))) << c.id;
        EXPECT_EQ(inspect(t).status, McpStatus::Installed) << c.id;
        // The file is untouched here; the same entry becomes outdated merely because the expected
        // script path differs.
        EXPECT_EQ(inspect(t, u"/moved/tessaline_mcp.py"_s).status, McpStatus::Outdated) << c.id;
    }
}

TEST_F(McpInstallerTest, OtherServersAndMemberOrderStayAndUninstallRestoresTheLayout)
{
    const McpTarget t = target(u"cursor"_s);
    // Each part would show a careless rewrite: the members are not in alphabetical order, the
    // string holds a slash, escaped quotes, a control character and a non-ASCII letter, and
    // 12345678901234567890 is above the signed 64-bit maximum of 9223372036854775807, so storing
    // it as a double would lose digits.
    const QString original = u"{\n  \"zeta\": 1,\n  \"mcpServers\": {\n    \"other\": {\n      \"command\": \"node\",\n"
                             "      \"args\": [\n        \"x.js\"\n      ],\n      \"env\": {}\n    }\n  },\n"
                             "  \"alpha\": [\n    2.5,\n    \"a/b \\\"q\\\" \\u0001 é\",\n    true,\n    null,\n"
                             "    []\n  ],\n  \"big\": 12345678901234567890\n}\n"_s;
    FileText::write(t.configPath, original);

    install(t);
    const QString installed = FileText::read(t.configPath);
    const QString entry = u",\n    \"tessaline\": {\n      \"command\": \"python3\",\n      \"args\": [\n"
                          "        \"/lib/Tessaline/tessaline_mcp.py\"\n      ]\n    }"_s;
    QString expected = original;
    // The searched text starts at the brace that closes "mcpServers", so the entry lands right
    // after the "other" server and the rest must match the original character for character.
    expected.insert(expected.indexOf(u"\n  },\n  \"alpha\""_s), entry);
    EXPECT_EQ(installed, expected);
    EXPECT_EQ(FileText::read(backupOf(t)), original);

    // Had this install made a backup, it would hold the installed text and the original would be
    // lost.
    install(t);
    EXPECT_EQ(FileText::read(t.configPath), installed) << "a second install writes the same text";
    EXPECT_EQ(FileText::read(backupOf(t)), original) << "and no new backup";

    uninstall(t);
    EXPECT_EQ(FileText::read(t.configPath), original);
    // Uninstalling does change the file, so the single backup is replaced by the text from just
    // before the removal.
    EXPECT_EQ(FileText::read(backupOf(t)), installed);
}

TEST_F(McpInstallerTest, EntriesAreJudgedByCommandAndArgumentsOnly)
{
    struct Case {
        const char *name;
        const char *id;
        QString entry;
        McpStatus status;
    };
    const QString path = u"\"/lib/Tessaline/tessaline_mcp.py\""_s;
    // An entry is current when command and arguments match exactly: one more argument makes it
    // outdated, while an extra "env" does not. For OpenCode the type counts as well, but a
    // disabled entry is still installed, so a user's switch is not reported as outdated.
    const Case cases[] = {
        {"current with extra members", "claude",
         u"{\"command\":\"python3\",\"args\":["_s + path + u"],\"env\":{\"A\":\"1\"}}"_s, McpStatus::Installed},
        {"another script path", "claude", u"{\"command\":\"python3\",\"args\":[\"/old.py\"]}"_s, McpStatus::Outdated},
        {"an extra argument", "claude", u"{\"command\":\"python3\",\"args\":["_s + path + u",\"-v\"]}"_s,
         McpStatus::Outdated},
        {"another command", "claude", u"{\"command\":\"python\",\"args\":["_s + path + u"]}"_s, McpStatus::Outdated},
        {"not an object", "claude", u"true"_s, McpStatus::Outdated},
        {"opencode disabled", "opencode",
         u"{\"type\":\"local\",\"command\":[\"python3\","_s + path + u"],\"enabled\":false}"_s, McpStatus::Installed},
        {"opencode remote", "opencode", u"{\"type\":\"remote\",\"command\":[\"python3\","_s + path + u"]}"_s,
         McpStatus::Outdated},
    };
    for (const Case &c : cases) {
        const McpTarget t = target(QString::fromLatin1(c.id));
        const QString container = t.format == McpClientFormat::OpencodeJson ? u"mcp"_s : u"mcpServers"_s;
        // The neighbours "a" and "z" mark the entry's position, so that an entry removed and
        // appended again would end up behind "z".
        FileText::write(t.configPath, u"{\""_s + container + u"\":{\"a\":1,\"tessaline\":"_s + c.entry +
                                          u",\"z\":2}}"_s);
        EXPECT_EQ(inspect(t).status, c.status) << c.name;
        // Install runs even where the status is already Installed; in the first case that rewrites
        // the entry and drops its "env".
        install(t);
        const QString text = FileText::read(t.configPath);
        // The quotes belong to the search, which keeps "a" from matching the start of "args".
        EXPECT_LT(text.indexOf(u"\"a\""_s), text.indexOf(u"\"tessaline\""_s)) << c.name << ": replaced in place";
        EXPECT_LT(text.indexOf(u"\"tessaline\""_s), text.indexOf(u"\"z\""_s)) << c.name;
        EXPECT_FALSE(text.contains(u"env"_s)) << c.name << ": further members go";
        EXPECT_EQ(inspect(t).status, McpStatus::Installed) << c.name;
    }
}

TEST_F(McpInstallerTest, UnreadableJsonIsReportedAndNeverOverwritten)
{
    struct Case {
        const char *name;
        QByteArray content;
        bool installFails;
        QString error; // start of the failure text
    };
    // The first four contents must be refused, because rewriting them would lose what the user
    // wrote. The whitespace-only file has nothing to lose: inspecting it still reports a parse
    // error, but installing treats it like an empty file.
    const Case cases[] = {
        {"comment", "{\n  // mine\n  \"mcpServers\": {}\n}\n", true, u"[json.exception.parse_error"_s},
        {"trailing comma", "{\"mcpServers\": {},}", true, u"[json.exception.parse_error"_s},
        {"array root", "[1, 2]", true, u"Root element is not a JSON object"_s},
        {"invalid UTF-8", "{\"a\": \"\xff\"}", true, u""_s},
        {"only whitespace", "  \n", false, u"[json.exception.parse_error"_s},
    };
    const McpTarget t = target(u"claude"_s);
    for (const Case &c : cases) {
        // All cases share one target, so a backup left by one would spoil the next one's check
        // that none was made.
        QFile::remove(backupOf(t));
        FileText::write(t.configPath, c.content);
        const McpInspection inspection = inspect(t);
        // A file that cannot be parsed counts as Missing; only the error tells it from a file
        // without the entry.
        EXPECT_EQ(inspection.status, McpStatus::Missing) << c.name;
        ASSERT_TRUE(inspection.error.has_value()) << c.name;
        EXPECT_TRUE(inspection.error->startsWith(u"Parse failed: "_s + c.error)) << inspection.error->toStdString();

        // Install throws the bare cause, whereas inspect puts "Parse failed: " in front of it.
        const QString failure = failureOf(McpInstaller::install(t, scriptPath));
        if (c.installFails) {
            EXPECT_TRUE(!failure.isEmpty() && failure.startsWith(c.error)) << c.name << ": " << failure.toStdString();
            // The read decodes UTF-8, so the expected bytes take the same path; the invalid byte
            // then turns into the same replacement character on both sides.
            EXPECT_EQ(FileText::read(t.configPath).toUtf8(), QString::fromUtf8(c.content).toUtf8()) << c.name;
            EXPECT_FALSE(QFileInfo::exists(backupOf(t))) << c.name;
        } else {
            EXPECT_TRUE(failure.isEmpty()) << c.name;
            EXPECT_EQ(inspect(t).status, McpStatus::Installed) << c.name;
            EXPECT_EQ(FileText::read(backupOf(t)), QString::fromUtf8(c.content)) << c.name;
            // Install has just made the file valid, so the whitespace is put back before uninstall
            // is tried on it.
            FileText::write(t.configPath, c.content);
            EXPECT_FALSE(failureOf(McpInstaller::uninstall(t)).isEmpty()) << c.name << ": uninstall needs JSON";
        }
    }
}

TEST_F(McpInstallerTest, TheCodexSectionIsReplacedInPlaceAndRemovedCleanly)
{
    const McpTarget t = target(u"codex"_s);
    const QString settings = u"model = \"o3\"\n"_s;
    const QString other = u"[mcp_servers.other]\ncommand = \"node\"\n"_s;
    // The old section stands between other settings and another server, so both a section moved to
    // the end and a cut that reaches too far would show.
    FileText::write(t.configPath, settings + u"\n[mcp_servers.tessaline]\ncommand = \"python3\"\n"
                                              "args = [\"/old.py\"]\n\n"_s + other);
    EXPECT_EQ(inspect(t).status, McpStatus::Outdated);
    install(t);
    const QString installed = FileText::read(t.configPath);
    // The blank lines around the section belong to the file, not to the block, and stay where they
    // were.
    EXPECT_EQ(installed, settings + u"\n"_s + TomlSection::codexBlock(scriptPath) + u"\n"_s + other);
    EXPECT_EQ(inspect(t).status, McpStatus::Installed);
    const QString firstBackup = FileText::read(backupOf(t));
    install(t);
    EXPECT_EQ(FileText::read(t.configPath), installed);
    EXPECT_EQ(FileText::read(backupOf(t)), firstBackup) << "an unchanged install backs nothing up";

    uninstall(t);
    // The section goes together with one of its two blank lines, leaving a single one between the
    // settings and the other server.
    EXPECT_EQ(FileText::read(t.configPath), settings + u"\n"_s + other);
    EXPECT_EQ(inspect(t).status, McpStatus::Missing);

    // With the earlier backup gone, one found after the next uninstall could only come from that
    // call.
    QFile::remove(backupOf(t));
    const QString without = FileText::read(t.configPath);
    uninstall(t);
    EXPECT_EQ(FileText::read(t.configPath), without);
    EXPECT_FALSE(QFileInfo::exists(backupOf(t))) << "nothing to remove, nothing written";
}

TEST_F(McpInstallerTest, RewritesAndBackupsKeepTheFilesPermissions)
{
    for (const char *id : {"claude", "codex"}) {
        const McpTarget t = target(QString::fromLatin1(id));
        FileText::write(t.configPath, t.format == McpClientFormat::CodexToml ? QByteArray("token = \"s3cret\"\n")
                                                                              : QByteArray("{\"token\": \"s3cret\"}"));
        // On Unix, Qt reports the owner's rights and the current user's rights as separate flags,
        // so the mask needs both to equal what permissions() returns.
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        ASSERT_TRUE(QFile::setPermissions(t.configPath, ownerOnly));
        install(t);
        EXPECT_EQ(QFile::permissions(t.configPath), ownerOnly) << id;
        // The backup holds the same token as the file, so default permissions on it would expose
        // what the user had closed off.
        EXPECT_EQ(QFile::permissions(backupOf(t)), ownerOnly) << id;
        uninstall(t);
        EXPECT_EQ(QFile::permissions(t.configPath), ownerOnly) << id;
        EXPECT_EQ(QFile::permissions(backupOf(t)), ownerOnly) << id;
    }
}

// Inspecting follows the link, but installing must fail: putting a new file in the link's place
// would cut the configuration off from the file it points to.
TEST_F(McpInstallerTest, ASymbolicLinkIsReadButNeverReplaced)
{
    const McpTarget t = target(u"claude"_s);
    const QString real = home.filePath(u"dotfiles/claude.json"_s);
    FileText::write(real, QByteArray("{\"theme\": \"dark\"}"));
    ASSERT_TRUE(QFile::link(real, t.configPath));
    EXPECT_EQ(inspect(t).status, McpStatus::Missing);
    // No error means that the linked file was read and parsed; it merely has no entry.
    EXPECT_FALSE(inspect(t).error.has_value());

    const QString failure = failureOf(McpInstaller::install(t, scriptPath));
    EXPECT_TRUE(failure.contains(u"symbolic link"_s)) << failure.toStdString();
    EXPECT_TRUE(QFileInfo(t.configPath).isSymLink());
    EXPECT_EQ(FileText::read(real), u"{\"theme\": \"dark\"}"_s);
    EXPECT_FALSE(QFileInfo::exists(backupOf(t)));
}

TEST_F(McpInstallerTest, InstallAllSkipsInstalledTargetsAndStopsAtTheFirstFailure)
{
    const QList<McpTarget> targets = defaultMcpTargets();
    // This prepares one target in each state: Cursor is installed, Codex has a file without the
    // entry, OpenCode has broken JSON, and the other two have no file. OpenCode is last, so the
    // failure comes after the rest are done.
    install(targets[1]);
    FileText::write(targets[3].configPath, QByteArray("irrelevant = 1\n"));
    FileText::write(targets[4].configPath, QByteArray("{oops"));
    const QList<McpInspection> inspections = TestCoro::wait(McpInstaller::inspectAll(targets, scriptPath));
    ASSERT_EQ(inspections.size(), 5);
    EXPECT_EQ(inspections[1].status, McpStatus::Installed);

    // The value -1 survives only if installAll throws before the assignment; a returned count
    // would replace it.
    int count = -1;
    try {
        count = TestCoro::wait(McpInstaller::installAll(inspections, scriptPath));
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().startsWith(u"[json.exception.parse_error"_s)) << e.message().toStdString();
    }
    EXPECT_EQ(count, -1) << "the OpenCode file cannot be parsed";
    // Targets handled before the failure keep their entries; nothing is rolled back.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(inspect(targets[i]).status, McpStatus::Installed) << i;

    FileText::write(targets[4].configPath, QByteArray("{}"));
    // installAll works from the inspections it is given, so they are taken afresh. Four targets
    // are now installed and skipped, which leaves OpenCode and a count of 1.
    const QList<McpInspection> again = TestCoro::wait(McpInstaller::inspectAll(targets, scriptPath));
    EXPECT_EQ(TestCoro::wait(McpInstaller::installAll(again, scriptPath)), 1);
}

TEST_F(McpInstallerTest, DetectionFindsAgentsByTheirFilesOrFolders)
{
    struct Case {
        const char *name;
        QStringList folders;
        QStringList detected;
    };
    // The names come in target order, not in the order of the folders: ".codex" before ".claude"
    // still gives Claude Code first. The shared ".config" folder proves nothing by itself;
    // OpenCode needs its own folder inside it.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"gemini folder alone", {u".gemini"_s}, {u"Antigravity / Gemini"_s}},
        {"config without opencode", {u".config"_s}, {}},
        {"claude and codex", {u".codex"_s, u".claude"_s}, {u"Claude Code"_s, u"Codex"_s}},
        {"opencode and cursor", {u".config/opencode"_s, u".cursor"_s}, {u"Cursor"_s, u"OpenCode"_s}},
    };
    for (const Case &c : cases) {
        // A new home for each case keeps folders made for one from being detected in the next.
        TempHome fresh;
        for (const QString &folder : c.folders)
            QDir().mkpath(fresh.filePath(folder));
        const AgentConnectionSummary summary = TestCoro::wait(McpInstaller::detectConnectionSummary());
        EXPECT_EQ(summary.detectedNames, c.detected) << c.name;
        EXPECT_FALSE(summary.anyInstalled) << c.name;
        // The nudge is for users who have an agent but no entry in it, so here it depends on
        // detection alone.
        EXPECT_EQ(summary.shouldNudge(), !c.detected.isEmpty()) << c.name;
    }

    TempHome fresh;
    // The command is not the one install writes, yet the entry still counts as a connection and
    // silences the nudge.
    FileText::write(fresh.filePath(u".codex/config.toml"_s),
                    QByteArray("[mcp_servers.tessaline]\ncommand = \"elsewhere\"\n"));
    const AgentConnectionSummary connected = TestCoro::wait(McpInstaller::detectConnectionSummary());
    EXPECT_EQ(connected.detectedNames, QStringList{u"Codex"_s});
    EXPECT_TRUE(connected.anyInstalled) << "any entry named tessaline counts";
    EXPECT_FALSE(connected.shouldNudge());
}

TEST_F(McpInstallerTest, TheScriptIsCopiedOnlyWhenItDiffers)
{
    const QString root = home.filePath(u"support"_s);
    const QString asset = home.filePath(u"asset/tessaline_mcp.py"_s);
    FileText::write(asset, QByteArray("print('v1')\n"));
    const QString path = McpInstaller::installScript(root, asset);
    EXPECT_EQ(path, root + u"/tessaline_mcp.py"_s);
    EXPECT_EQ(FileText::read(path), u"print('v1')\n"_s);
    EXPECT_TRUE(QFileInfo(path).isExecutable());

    // Taking away the execute right leaves a mark: a second copy would set it again, so its
    // absence afterwards shows that the equal script was not written.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    McpInstaller::installScript(root, asset);
    EXPECT_FALSE(QFileInfo(path).isExecutable()) << "an equal script is left alone";

    // Changed content has to be copied, and the copy gets back the execute right removed above.
    FileText::write(asset, QByteArray("print('v2')\n"));
    McpInstaller::installScript(root, asset);
    EXPECT_EQ(FileText::read(path), u"print('v2')\n"_s);
    EXPECT_TRUE(QFileInfo(path).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(McpInstaller::scriptAssetPath())) << "the build installs the shipped script";
}

} // namespace
