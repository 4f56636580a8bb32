/*
 * Runs the script behind a Node program built on the MCP SDK, so that a client other than the
 * tests' own judges its answers. The tests send that program one JSON object a line and read one
 * back; it passes the calls on and returns the outcome without the JSON-RPC envelope. Results are
 * then checked in the library through the stores. The finer rules of each tool are left to
 * McpScriptTest, while these tests check that the same behaviour comes through the SDK.
 */
#include "app/data/memory/memory_store.h"
#include "app/data/memory/proposal_store.h"
#include "app/data/store/sqlite_connection.h"
#include "tests/agents/mcp_library.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The shipped MCP script as an agent built on the official MCP SDK sees it:
// the SDK connects over stdio, checks every answer against the protocol's
// schemas and calls the tools, against a library the application made.
class McpSdkTest : public testing::Test {
protected:
    // Stops before starting anything when the SDK is not installed, so the failure names the cause
    // instead of a silent agent. The agent is given the SDK's directory and the command that runs
    // the script.
    void SetUp() override
    {
        const QString sdk = QStringLiteral(TESSALINE_MCP_SDK_DIR);
        ASSERT_TRUE(QFileInfo::exists(sdk + u"/node_modules/@modelcontextprotocol/sdk/package.json"_s))
            << "the MCP SDK is installed by scripts/setup.sh";
        m_agent.start(QStringLiteral(TESSALINE_NODE),
                      {QStringLiteral(TESSALINE_MCP_SDK_AGENT), sdk, u"python3"_s, m_library.script()});
    }

    // The agent must end with code 0 once its input is closed.
    void TearDown() override { EXPECT_EQ(m_agent.finish(), 0); }

    // Sends one operation and reads one line. There is no id to compare, so every line sent must
    // have its answer read before the next.
    QJsonObject call(const QString &tool, const QJsonObject &arguments)
    {
        m_agent.send(QJsonObject{{u"op"_s, u"call"_s}, {u"tool"_s, tool}, {u"arguments"_s, arguments}});
        return m_agent.read();
    }

    // The JSON a successful call yields.
    QJsonObject result(const QString &tool, const QJsonObject &arguments)
    {
        const QJsonObject answer = call(tool, arguments);
        // Here a missing isError counts as success, as the protocol makes that field optional; an
        // "error" member means that the call itself was refused.
        EXPECT_FALSE(answer.contains(u"error"_s) || answer[u"isError"_s].toBool())
            << QJsonDocument(answer).toJson().toStdString();
        return QJsonDocument::fromJson(answer[u"content"_s][0][u"text"_s].toString().toUtf8()).object();
    }

    // Declared first so that the library outlives the agent working on it.
    McpLibrary m_library;
    JsonLineProcess m_agent;
};

// Expects the same names in the same order as the list in McpScriptTest; the two have to be
// changed together.
TEST_F(McpSdkTest, TheSdkListsEveryToolWithItsSchema)
{
    // "list" is the agent's other operation besides "call" and takes no arguments.
    m_agent.send(QJsonObject{{u"op"_s, u"list"_s}});
    const QJsonObject listed = m_agent.read();
    ASSERT_FALSE(listed.contains(u"error"_s)) << QJsonDocument(listed).toJson().toStdString();
    QStringList names;
    for (const QJsonValue &tool : listed[u"tools"_s].toArray()) {
        names << tool[u"name"_s].toString();
        EXPECT_EQ(tool[u"inputSchema"_s][u"type"_s].toString(), u"object"_s) << names.last().toStdString();
    }
    EXPECT_EQ(names, QStringList({u"list_projects"_s, u"search_notes"_s, u"read_note"_s, u"list_memory_scenes"_s,
                                  u"create_memory_scene"_s, u"propose_memory_item"_s, u"update_memory_scene"_s,
                                  u"propose_document"_s, u"propose_note_update"_s}));
}

// Sends one write of each kind through the SDK: a card, a persona code and a document proposal.
// Each is then looked up through the store, the way the application would find it.
TEST_F(McpSdkTest, CardsPersonaAndDocumentProposalsReachTheStore)
{
    // The shared instance, which m_library has already opened on its own directory.
    NotesDb &db = McpLibrary::db();
    const QJsonObject card = result(u"propose_memory_item"_s, QJsonObject{{u"scene"_s, u"profile"_s},
                                                                          {u"kind"_s, u"principle"_s},
                                                                          {u"title"_s, u"Short answers"_s},
                                                                          {u"content"_s, u"Lead with the result."_s},
                                                                          {u"rationale"_s, u"Said so twice."_s},
                                                                          {u"source_agent"_s, u"SDK agent"_s}});
    const QString uuid = card[u"items"_s][0][u"uuid"_s].toString();
    const std::optional<MemoryItem> stored = TestCoro::wait(MemoryStore::memoryItemByUuid(db, uuid));
    // Fatal, because the optional is dereferenced below.
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->status, MemoryItemStatus::Pending);
    EXPECT_EQ(stored->source, u"SDK agent"_s);
    EXPECT_EQ(m_library.sceneBySlug(u"profile"_s).pendingCount, 1);

    // Given in small letters and stored in capitals: "enfp" becomes "ENFP".
    result(u"update_memory_scene"_s, QJsonObject{{u"scene"_s, u"profile"_s}, {u"mbti"_s, u"enfp"_s}});
    EXPECT_EQ(m_library.sceneBySlug(u"profile"_s).mbti, u"ENFP"_s);

    const Project space = TestCoro::wait(db.createProject(u"Thesis"_s, QString()));
    // Leaves out the kind, so this also shows that a document can be proposed without one.
    result(u"propose_document"_s, QJsonObject{{u"project_uuid"_s, space.uuid},
                                              {u"title"_s, u"Plan"_s},
                                              {u"content"_s, u"# Plan\n\n- read\n"_s},
                                              {u"source_agent"_s, u"SDK agent"_s}});
    const QList<Proposal> proposals = TestCoro::wait(ProposalStore::listProposals(db, space.uuid));
    ASSERT_EQ(proposals.size(), 1);
    EXPECT_EQ(proposals.first().title, u"Plan"_s);
    EXPECT_EQ(proposals.first().sourceAgent, u"SDK agent"_s);
}

// Two refused calls and one that meets a locked database must together leave the row count and the
// file as they were.
TEST_F(McpSdkTest, BadArgumentsAndALockedLibraryLeaveItIntact)
{
    const int before = m_library.agentRowCount();
    // The agent hands on the server's JSON-RPC code, so the refusal can be told from a tool that
    // failed.
    EXPECT_EQ(call(u"propose_memory_item"_s, QJsonObject{{u"scene"_s, u"profile"_s}, {u"kind"_s, u"opinion"_s},
                                                         {u"title"_s, u"T"_s}, {u"source_agent"_s, u"A"_s}})
                  [u"error"_s][u"code"_s].toInt(),
              -32602);
    EXPECT_EQ(call(u"update_memory_scene"_s, QJsonObject{{u"scene"_s, u"profile"_s}, {u"mbti"_s, u"ABCD"_s}})
                  [u"error"_s][u"code"_s].toInt(),
              -32602);

    SqliteConnection holder;
    holder.openFile(QDir(m_library.root()).filePath(u"tessaline.db"_s));
    // Takes the write lock at once and keeps it until the rollback below.
    holder.execute(u"BEGIN IMMEDIATE"_s);
    const QJsonObject blocked = call(u"create_memory_scene"_s, QJsonObject{{u"name"_s, u"Blocked"_s}});
    // A lock that cannot be had is a failed tool call, reported in the result and not as an
    // "error".
    EXPECT_TRUE(blocked[u"isError"_s].toBool()) << QJsonDocument(blocked).toJson().toStdString();
    holder.execute(u"ROLLBACK"_s);

    EXPECT_EQ(m_library.agentRowCount(), before);
    EXPECT_EQ(m_library.integrity(), u"ok"_s);
}

} // namespace
