/*
 * Drives the shipped script as a child process over its standard input and output, then checks
 * both what it answers and what it leaves in the database. Every test starts with a new library
 * and a new server, and the handshake is done before the test body runs. Each request writes one
 * line and reads one line back, so an answer left unread would be taken for the answer to the next
 * request. What was written is read through the stores or with raw SQL on the application's own
 * connection, which shows that script and application agree on the same rows.
 */
#include "app/data/store/hlc.h"
#include "app/data/memory/memory_store.h"
#include "app/data/store/notes_db.h"
#include "app/data/memory/proposal_store.h"
#include "app/data/sync/row_fingerprints.h"
#include "app/data/sync/sync_rows.h"
#include "app/sync/exchange/row_versions.h"
#include "app/data/store/sqlite_connection.h"
#include "tests/agents/mcp_library.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The shipped MCP script, installed beside a library made by the
// application's own store and driven over its standard input and output as
// an agent would, then read back through the store.
class McpScriptTest : public testing::Test {
protected:
    // Starts the script, which the constructor of m_library has already installed, and goes
    // through the MCP handshake: an initialize request, then the initialized notification. A fatal
    // failure here keeps the test body from running.
    void SetUp() override
    {
        m_server.start(u"python3"_s, {m_library.script()});
        // This takes id 1, since m_lastId starts at 0; the first request of a test body gets id 2.
        const QJsonObject init = request(u"initialize"_s, QJsonObject{{u"protocolVersion"_s, u"2025-03-26"_s},
                                                                      {u"capabilities"_s, QJsonObject()},
                                                                      {u"clientInfo"_s, QJsonObject{{u"name"_s, u"test"_s},
                                                                                                    {u"version"_s, u"1"_s}}}});
        // The server has to settle on the version the client offered.
        ASSERT_EQ(init[u"result"_s][u"protocolVersion"_s].toString(), u"2025-03-26"_s);
        ASSERT_EQ(init[u"result"_s][u"serverInfo"_s][u"name"_s].toString(), u"tessaline"_s);
        // A notification carries no id and gets no answer, so nothing is read here. If the server
        // did answer, the next request would read that line and fail on its id.
        send(QJsonObject{{u"jsonrpc"_s, u"2.0"_s}, {u"method"_s, u"notifications/initialized"_s}});
    }

    // Closing the input is what tells the script to stop, and it must then end by itself with code
    // 0. This runs before the members are destroyed, so the library's directory still exists while
    // the script shuts down.
    void TearDown() override { EXPECT_EQ(m_server.finish(), 0); }

    static NotesDb &db() { return NotesDb::instance(); }

    // Sends without reading, for messages that get no answer; whoever sends one that does must
    // call readAnswer() next.
    void send(const QJsonObject &message) { m_server.send(message); }
    // For input that no QJsonObject can express, such as broken JSON. The line feed is added on
    // sending, so the line itself must hold none.
    void sendLine(const QByteArray &line) { m_server.sendLine(line); }
    QJsonObject readAnswer() { return m_server.read(); }

    // Sends one request and reads one answer, checking that the ids match. An error answer is
    // returned like any other, so callers look at "result" or "error" themselves.
    QJsonObject request(const QString &method, const QJsonObject &params = {})
    {
        // Counting up first makes 1 the lowest id. An answer without an id, or no answer at all,
        // reads as 0 and so can never match.
        const int id = ++m_lastId;
        send(QJsonObject{{u"jsonrpc"_s, u"2.0"_s}, {u"id"_s, id}, {u"method"_s, method}, {u"params"_s, params}});
        const QJsonObject answer = readAnswer();
        EXPECT_EQ(answer[u"id"_s].toInt(), id) << "answers come in order, notifications get none";
        return answer;
    }

    // The whole answer of a tools/call.
    QJsonObject call(const QString &tool, const QJsonObject &arguments)
    {
        // Failure comes in two shapes: a JSON-RPC "error" when the arguments are refused, and a
        // "result" with isError set when the tool ran but could not do its work.
        return request(u"tools/call"_s, QJsonObject{{u"name"_s, tool}, {u"arguments"_s, arguments}});
    }

    // The JSON a successful tool call yields.
    QJsonObject result(const QString &tool, const QJsonObject &arguments)
    {
        const QJsonObject answer = call(tool, arguments);
        const QJsonObject result = answer[u"result"_s].toObject();
        // The default of true makes a missing isError count as failure, so an answer with a
        // JSON-RPC error and no result fails here as well; the whole answer is printed.
        EXPECT_FALSE(result[u"isError"_s].toBool(true)) << QJsonDocument(answer).toJson().toStdString();
        // The tool's JSON travels as text inside the first content item, so it is parsed a second
        // time here.
        return QJsonDocument::fromJson(result[u"content"_s][0][u"text"_s].toString().toUtf8()).object();
    }

    MemoryScene sceneBySlug(const QString &slug) { return m_library.sceneBySlug(slug); }

    // The fingerprint sync keeps for the scene (computed and kept when
    // missing).
    QString keptSceneFingerprint(const QString &uuid)
    {
        // Stays null when no visited row has this uuid.
        QString kept;
        // The wait ends before the function returns, so the visitor may capture the local
        // variables by reference.
        TestCoro::wait(RowFingerprints::visitSummaries(db(), u"memory_scenes"_s, &RowVersions::memorySceneFingerprint,
                                                       [&](const RowFingerprints::SummaryView &row) {
                                                           // The visit hands over row after row of the table,
                                                           // with uuid and fingerprint as UTF-8 bytes; only the
                                                           // wanted row is copied out.
                                                           if (QString::fromUtf8(row.uuid) == uuid)
                                                               kept = QString::fromUtf8(row.h);
                                                       }));
        return kept;
    }
    // The SQL must name its column v, because the library reads that name from the first row.
    QVariant scalar(const QString &sql) { return m_library.scalar(sql); }

    // Every clock stamp of the synchronised tables.
    QList<Hlc> stamps()
    {
        auto job = [](SqliteConnection &c) {
            return c.rawQuery(u"SELECT hlc FROM notes UNION ALL SELECT hlc FROM projects UNION ALL "
                              "SELECT hlc FROM memory_scenes UNION ALL SELECT hlc FROM memory_items"_s);
        };
        QList<Hlc> values;
        for (const SqlRow &row : TestCoro::wait(db().run(std::move(job)))) {
            // Values that do not parse as a stamp are left out rather than failing the test.
            if (const std::optional<Hlc> value = Hlc::parse(row.value(u"hlc"_s).toString()))
                values.append(*value);
        }
        return values;
    }

    // Declared before the process so that it is built first and destroyed last: the script needs
    // the installed file at start, and the directory must outlive the child.
    McpLibrary m_library;
    JsonLineProcess m_server;
    // The id of the latest request; 0 before the first one.
    int m_lastId = 0;
};

// Names are compared in order, so adding, renaming or moving a tool in the script means changing
// this list and the same one in McpSdkTest. The test also covers the answers to an unknown method
// and to a line that is not JSON.
TEST_F(McpScriptTest, EveryToolIsListedWithASchema)
{
    const QJsonArray tools = request(u"tools/list"_s)[u"result"_s][u"tools"_s].toArray();
    QStringList names;
    for (const QJsonValue &tool : tools) {
        names << tool[u"name"_s].toString();
        EXPECT_EQ(tool[u"inputSchema"_s][u"type"_s].toString(), u"object"_s) << names.last().toStdString();
        EXPECT_FALSE(tool[u"description"_s].toString().isEmpty());
    }
    EXPECT_EQ(names, QStringList({u"list_projects"_s, u"search_notes"_s, u"read_note"_s, u"list_memory_scenes"_s,
                                  u"create_memory_scene"_s, u"propose_memory_item"_s, u"update_memory_scene"_s,
                                  u"propose_document"_s, u"propose_note_update"_s}));
    EXPECT_EQ(request(u"ping"_s)[u"result"_s].toObject(), QJsonObject());
    // -32601 is JSON-RPC's code for an unknown method; the script offers tools but no resources.
    EXPECT_EQ(request(u"resources/list"_s)[u"error"_s][u"code"_s].toInt(), -32601);
    // Sent raw, and its answer is read directly, because request() would look for an id that a
    // line which cannot be parsed does not give.
    sendLine("{not json");
    EXPECT_EQ(readAnswer()[u"error"_s][u"code"_s].toInt(), -32700);
}

// Follows one card from the tool call to the stored row: its text, its pending state, its clock
// stamp and its sync columns. At the end the store approves it, which shows that the application
// can work on a row the script wrote.
TEST_F(McpScriptTest, ProposedCardsArePendingInTheStoreWithFreshStamps)
{
    const MemoryScene profile = sceneBySlug(u"profile"_s);
    // Taken before the call, so that the card's own stamp is not among those it is compared with.
    const QList<Hlc> before = stamps();
    // The title has blanks at both ends and must be stored without them. The content mixes Latin
    // and Chinese text and must come back unchanged.
    const QJsonObject written =
        result(u"propose_memory_item"_s, QJsonObject{{u"scene"_s, u"profile"_s},
                                                     {u"kind"_s, u"principle"_s},
                                                     {u"title"_s, u"  Prefers short answers "_s},
                                                     {u"content"_s, u"Lead with the result; 要点在前。"_s},
                                                     {u"rationale"_s, u"Corrected agents three times."_s},
                                                     {u"source_agent"_s, u"Claude Code"_s}});
    // Even a single card is answered as a list of items.
    const QString uuid = written[u"items"_s][0][u"uuid"_s].toString();

    const QList<MemoryItem> items = TestCoro::wait(MemoryStore::listMemoryItems(db(), profile.uuid));
    // Fatal, because first() must not be called on an empty list.
    ASSERT_EQ(items.size(), 1);
    const MemoryItem &card = items.first();
    EXPECT_EQ(card.uuid, uuid);
    EXPECT_EQ(card.status, MemoryItemStatus::Pending);
    EXPECT_EQ(card.kind, MemoryItemKind::Principle);
    EXPECT_EQ(card.title, u"Prefers short answers"_s);
    EXPECT_EQ(card.content, u"Lead with the result; 要点在前。"_s);
    EXPECT_EQ(card.rationale, u"Corrected agents three times."_s);
    EXPECT_EQ(card.source, u"Claude Code"_s);
    EXPECT_EQ(sceneBySlug(u"profile"_s).pendingCount, 1);

    const std::optional<Hlc> stamp =
        Hlc::parse(scalar(u"SELECT hlc AS v FROM memory_items WHERE uuid = '%1'"_s.arg(uuid)).toString());
    ASSERT_TRUE(stamp.has_value());
    // The script has to stamp with the device id of the library, not with one of its own.
    EXPECT_EQ(stamp->device(), db().deviceId());
    // Stamps order changes between devices, so a new write has to come after everything the
    // library had already seen.
    for (const Hlc &earlier : before)
        EXPECT_LT(earlier, *stamp);
    // A new row starts at revision 1.
    EXPECT_EQ(scalar(u"SELECT rev AS v FROM memory_items WHERE uuid = '%1'"_s.arg(uuid)).toInt(), 1);
    EXPECT_TRUE(scalar(u"SELECT sync_hlc AS v FROM memory_items WHERE uuid = '%1'"_s.arg(uuid)).isNull())
        << "a change still to be synchronised";

    // The tool can only propose; it is this approval through the store that makes the card active.
    TestCoro::wait(MemoryStore::approveMemoryItem(db(), uuid));
    EXPECT_EQ(TestCoro::wait(MemoryStore::memoryItemByUuid(db(), uuid))->status, MemoryItemStatus::Active);
}

// Creates a scene and changes another through the script, then checks slug, place, revision and
// sync fingerprint against what the store and sync code see.
TEST_F(McpScriptTest, ScenesAreCreatedAndChangedLikeTheApplicationDoes)
{
    const QJsonObject created =
        result(u"create_memory_scene"_s, QJsonObject{{u"name"_s, u"Deep Work!"_s}, {u"summary"_s, u"Focus."_s}});
    // "Deep Work!" becomes "deep-work": lower case, a hyphen for the blank, and the exclamation
    // mark dropped.
    EXPECT_EQ(created[u"slug"_s].toString(), u"deep-work"_s);
    const MemoryScene scene = sceneBySlug(u"deep-work"_s);
    EXPECT_EQ(scene.name, u"Deep Work!"_s);
    EXPECT_EQ(scene.summary, u"Focus."_s);
    EXPECT_EQ(scene.category, MemorySceneCategory::Custom);
    EXPECT_EQ(TestCoro::wait(MemoryStore::listMemoryScenes(db())).last().uuid, scene.uuid) << "placed last";
    // Creating the same name again succeeds and says so, rather than failing or adding a second
    // scene.
    EXPECT_TRUE(result(u"create_memory_scene"_s, QJsonObject{{u"name"_s, u"Deep Work!"_s}})[u"already_existed"_s]
                    .toBool());

    const QString profileUuid = sceneBySlug(u"profile"_s).uuid;
    // Reading the fingerprint also makes sure that one is kept, so the update below has an old
    // value to make out of date. Without this step a fingerprint computed for the first time
    // afterwards would prove nothing.
    const QString keptBefore = keptSceneFingerprint(profileUuid);
    // The code is trimmed and put in capitals: " intj " is stored as "INTJ". The returned JSON is
    // not needed, but result() still checks that the call succeeded.
    result(u"update_memory_scene"_s, QJsonObject{{u"scene"_s, u"profile"_s}, {u"mbti"_s, u" intj "_s}});
    EXPECT_EQ(sceneBySlug(u"profile"_s).mbti, u"INTJ"_s);
    // One update takes the scene to revision 2.
    EXPECT_EQ(scalar(u"SELECT rev AS v FROM memory_scenes WHERE slug = 'profile'"_s).toInt(), 2);
    // The script's write reaches the fingerprints sync keeps.
    const QString keptAfter = keptSceneFingerprint(profileUuid);
    // A kept value equal to the old one would mean that sync never notices the script's change.
    EXPECT_NE(keptAfter, keptBefore);
    // Being different is not enough: the kept value must also equal one computed afresh from the
    // stored row.
    EXPECT_EQ(keptAfter,
              RowVersions::memorySceneFingerprint(*TestCoro::wait(SyncRows::memorySceneRowByUuid(db(), profileUuid))));

    const QJsonObject listed = result(u"list_memory_scenes"_s, QJsonObject{{u"include_items"_s, true}});
    QStringList slugs;
    for (const QJsonValue &s : listed[u"scenes"_s].toArray())
        slugs << s[u"slug"_s].toString();
    // The library comes with the first three scenes and the new one follows. The slug appears
    // once, so the repeated creation added no row.
    EXPECT_EQ(slugs, QStringList({u"profile"_s, u"reading"_s, u"writing"_s, u"deep-work"_s}));
}

// Finds and reads a document through the tools, then makes two proposals, one for a new mind map
// and one for a new text of the existing draft. The store lists and applies both.
TEST_F(McpScriptTest, DocumentProposalsAreReviewedAndAppliedByTheStore)
{
    const Project space = TestCoro::wait(db().createProject(u"Thesis"_s, QString()));
    CreateDocOptions options;
    options.projectUuid = space.uuid;
    const Note draft = TestCoro::wait(db().createDoc(u"# Draft\n\nold text\n"_s, options));

    // The query is in capitals and the document in small letters, so this also checks that the
    // search ignores case.
    const QJsonObject found = result(u"search_notes"_s, QJsonObject{{u"query"_s, u"OLD TEXT"_s}});
    ASSERT_EQ(found[u"notes"_s].toArray().size(), 1);
    EXPECT_EQ(found[u"notes"_s][0][u"uuid"_s].toString(), draft.uuid);
    EXPECT_EQ(result(u"read_note"_s, QJsonObject{{u"uuid"_s, draft.uuid}})[u"markdown"_s].toString(),
              u"# Draft\n\nold text\n"_s);
    // Counted before anything is proposed, so the draft is the only document.
    EXPECT_EQ(result(u"list_projects"_s, {})[u"projects"_s][0][u"doc_count"_s].toInt(), 1);

    result(u"propose_document"_s, QJsonObject{{u"project_uuid"_s, space.uuid},
                                              {u"kind"_s, u"mindmap"_s},
                                              {u"title"_s, u"Outline"_s},
                                              {u"content"_s, u"# Outline\n- a\n- b\n"_s},
                                              {u"source_agent"_s, u"Codex"_s}});
    // No title is passed; the check further down expects the note's own title, "Draft".
    result(u"propose_note_update"_s, QJsonObject{{u"note_uuid"_s, draft.uuid},
                                                 {u"content"_s, u"# Draft\n\nnew text\n"_s},
                                                 {u"summary"_s, u"Rewrote the text."_s},
                                                 {u"source_agent"_s, u"Codex"_s}});

    // The update names only its note, yet it has to be listed under the Space that note belongs
    // to.
    const QList<Proposal> proposals = TestCoro::wait(ProposalStore::listProposals(db(), space.uuid));
    ASSERT_EQ(proposals.size(), 2);
    for (const Proposal &proposal : proposals) {
        EXPECT_EQ(proposal.sourceAgent, u"Codex"_s);
        const AppliedProposal applied = TestCoro::wait(ProposalStore::applyProposal(db(), proposal.uuid));
        // An empty target means a new document, a filled one an update. Telling them apart this
        // way keeps the test independent of the order in which the store lists them.
        if (proposal.targetNoteUuid.isEmpty()) {
            EXPECT_EQ(applied.note.kind, NoteKind::Mindmap);
            EXPECT_EQ(applied.note.projectUuid, space.uuid);
        } else {
            EXPECT_EQ(proposal.title, u"Draft"_s) << "the note's title by default";
            EXPECT_EQ(applied.note.uuid, draft.uuid);
            // Trimmed, so that line feeds at the end do not matter to the comparison.
            EXPECT_EQ(applied.note.content.trimmed(), u"# Draft\n\nnew text"_s);
        }
    }
    // Applied proposals are no longer listed.
    EXPECT_TRUE(TestCoro::wait(ProposalStore::listProposals(db())).isEmpty());
}

// Covers two kinds of refusal. Arguments that are wrong in themselves give a JSON-RPC error with
// code -32602; well-formed ones that name something the library does not hold give a result with
// isError set. Neither may leave a row behind.
TEST_F(McpScriptTest, BadArgumentsAreRefusedWithoutWritingAnything)
{
    // The count includes scenes with a persona code, so a refused mbti that was stored after all
    // would show up too.
    const int before = m_library.agentRowCount();
    // A card with nothing wrong in it. Each variant below is a copy with one thing changed, so a
    // refusal can only come from that change.
    const QJsonObject card{{u"scene"_s, u"profile"_s}, {u"kind"_s, u"knowledge"_s}, {u"title"_s, u"T"_s},
                           {u"source_agent"_s, u"A"_s}};
    QJsonObject badKind = card;
    badKind[u"kind"_s] = u"opinion"_s;
    QJsonObject blankTitle = card;
    blankTitle[u"title"_s] = u"  "_s;
    // The correct title is still there, so what must be refused is the unknown key itself.
    QJsonObject typo = card;
    typo[u"titel"_s] = u"T"_s;
    QJsonObject noAgent = card;
    noAgent.remove(u"source_agent"_s);
    // A number must be refused, not turned into the text "7".
    QJsonObject numberTitle = card;
    numberTitle[u"title"_s] = 7;
    struct Case {
        const char *name;
        QString tool;
        QJsonObject arguments;
    };
    // In the batch case the first card is valid: one bad card has to stop the whole batch.
    const Case invalid[] = {
        {"unknown tool", u"drop_tables"_s, {}},
        {"unknown kind", u"propose_memory_item"_s, badKind},
        {"blank title", u"propose_memory_item"_s, blankTitle},
        {"misspelt argument", u"propose_memory_item"_s, typo},
        {"missing source", u"propose_memory_item"_s, noAgent},
        {"title not text", u"propose_memory_item"_s, numberTitle},
        {"one bad card in a batch", u"propose_memory_item"_s, QJsonObject{{u"items"_s, QJsonArray{card, badKind}}}},
        {"mbti not a type", u"update_memory_scene"_s, QJsonObject{{u"scene"_s, u"profile"_s}, {u"mbti"_s, u"ABCD"_s}}},
        {"nothing to change", u"update_memory_scene"_s, QJsonObject{{u"scene"_s, u"profile"_s}}},
        {"main without a Space", u"propose_document"_s,
         QJsonObject{{u"title"_s, u"T"_s}, {u"content"_s, u"x"_s}, {u"source_agent"_s, u"A"_s}, {u"set_as_main"_s, true}}},
        {"limit out of range", u"search_notes"_s, QJsonObject{{u"limit"_s, 0}}},
    };
    for (const Case &c : invalid)
        EXPECT_EQ(call(c.tool, c.arguments)[u"error"_s][u"code"_s].toInt(), -32602) << c.name;

    QJsonObject unknownScene = card;
    unknownScene[u"scene"_s] = u"nowhere"_s;
    QJsonObject unknownTarget = card;
    unknownTarget[u"replaces"_s] = u"no-such-card"_s;
    // In the batch here the first card could be written before the second one fails, so the final
    // count also shows that a batch is stored whole or not at all.
    const Case failing[] = {
        {"unknown scene", u"propose_memory_item"_s, unknownScene},
        {"replacing an unknown card", u"propose_memory_item"_s,
         QJsonObject{{u"items"_s, QJsonArray{card, unknownTarget}}}},
        {"unknown Space", u"propose_document"_s,
         QJsonObject{{u"project_uuid"_s, u"gone"_s}, {u"title"_s, u"T"_s}, {u"content"_s, u"x"_s},
                     {u"source_agent"_s, u"A"_s}}},
        {"unknown note", u"propose_note_update"_s,
         QJsonObject{{u"note_uuid"_s, u"gone"_s}, {u"content"_s, u"x"_s}, {u"source_agent"_s, u"A"_s}}},
    };
    // A missing result or flag reads as false, so a JSON-RPC error would fail this check.
    for (const Case &c : failing)
        EXPECT_TRUE(call(c.tool, c.arguments)[u"result"_s][u"isError"_s].toBool()) << c.name;
    // One comparison covers all 15 calls above, 11 invalid and 4 failing.
    EXPECT_EQ(m_library.agentRowCount(), before);
}

// Whatever a line holds, the server answers it with a JSON-RPC error in
// valid UTF-8, writes nothing, and serves the next request.
TEST_F(McpScriptTest, MalformedLinesGetAnErrorAndTheServerGoesOn)
{
    // Repeats the opening text 100,000 times, then the inner text, then the closing text as often.
    // With "[" and "]" that makes a valid line of 200,000 bytes, far deeper than a recursive
    // parser can be expected to follow.
    const auto nested = [](const char *open, const char *inner, const char *close) {
        constexpr int depth = 100000;
        return QByteArray(open).repeated(depth) + inner + QByteArray(close).repeated(depth);
    };
    // Ends after a comma inside params. Each case adds the arguments and three closing braces, for
    // the arguments, the params and the request.
    const QByteArray search = R"({"jsonrpc":"2.0","id":"s","method":"tools/call","params":{"name":"search_notes",)";
    // The code and id are those expected in the answer; the id is null where none could be taken
    // from the line.
    struct Case {
        const char *name;
        QByteArray line;
        int code;
        QJsonValue id;
    };
    // The codes go by how far a line gets: -32700 when it cannot be parsed, -32600 when it is JSON
    // but no valid request, -32601 for an unknown method, -32602 for bad tool parameters. NaN is
    // not JSON and fails in parsing, while 1e999 is correct JSON and is refused only as an id. The
    // surrogates are written as JSON escapes, so they come into being only once the line is
    // parsed.
    const Case cases[] = {
        {"lone surrogate in the method", R"({"jsonrpc":"2.0","id":"m","method":"tools/li\udc80st"})", -32601, u"m"_s},
        {"lone surrogate in a tool name",
         R"({"jsonrpc":"2.0","id":"t","method":"tools/call","params":{"name":"read_\ud800note","arguments":{}}})",
         -32602, u"t"_s},
        {"lone surrogate in an argument", search + R"("arguments":{"query":"a\udfffb"}}})", -32602, u"s"_s},
        {"lone surrogate in an argument's name", search + R"("arguments":{"qu\udbffery":"a"}}})", -32602, u"s"_s},
        {"arrays nested 100,000 deep", nested("[", "", "]"), -32700, QJsonValue::Null},
        {"objects nested 100,000 deep", nested(R"({"a":)", "1", "}"), -32700, QJsonValue::Null},
        {"params nested 100,000 deep",
         R"({"jsonrpc":"2.0","id":1,"method":"ping","params":)" + nested("[", "", "]") + "}", -32700, QJsonValue::Null},
        {"not JSON", "{not json", -32700, QJsonValue::Null},
        {"not UTF-8", "\xff\xfe{}", -32700, QJsonValue::Null},
        {"NaN is not JSON", R"({"jsonrpc":"2.0","id":NaN,"method":"ping"})", -32700, QJsonValue::Null},
        {"a number of 5,000 digits", R"({"jsonrpc":"2.0","id":)" + QByteArray(5000, '9') + R"(,"method":"ping"})",
         -32700, QJsonValue::Null},
        {"an id beyond a double", R"({"jsonrpc":"2.0","id":1e999,"method":"ping"})", -32600, QJsonValue::Null},
        {"an object as id", R"({"jsonrpc":"2.0","id":{"a":[1]},"method":"ping"})", -32600, QJsonValue::Null},
        {"a number, not an object", "42", -32600, QJsonValue::Null},
        {"a string, not an object", R"("ping")", -32600, QJsonValue::Null},
        {"an empty batch", "[]", -32600, QJsonValue::Null},
        {"no method", R"({"jsonrpc":"2.0","id":"n"})", -32600, u"n"_s},
        {"not JSON-RPC 2.0", R"({"jsonrpc":"1.0","id":"v","method":"ping"})", -32600, u"v"_s},
    };
    const int before = m_library.agentRowCount();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sendLine(c.line);
        // Read as raw bytes, because the encoding has to be checked before anything decodes the
        // line.
        const QByteArray line = m_server.readLine();
        // A new decoder for each case, so that an error does not carry over to the next.
        QStringDecoder utf8(QStringDecoder::Utf8);
        // Storing the text in a QString is what performs the decoding; hasError() has nothing to
        // report before that.
        const QString text = utf8(line);
        EXPECT_FALSE(utf8.hasError()) << line.toStdString();
        const QJsonObject answer = QJsonDocument::fromJson(line).object();
        EXPECT_EQ(answer[u"error"_s][u"code"_s].toInt(), c.code) << line.toStdString();
        EXPECT_FALSE(answer[u"error"_s][u"message"_s].toString().isEmpty());
        // A missing id is undefined, which does not equal null, so the server has to write the
        // null out.
        EXPECT_EQ(answer[u"id"_s], c.id);
        // This would also read a surplus answer to the bad line and fail on its id.
        EXPECT_EQ(request(u"ping"_s)[u"result"_s].toObject(), QJsonObject()) << "still serving";
    }

    // In a batch, each member gets its own answer.
    sendLine(R"([1, {"jsonrpc":"2.0","id":"b","method":"tools/\udc80"}, {"jsonrpc":"2.0","id":"p","method":"ping"}])");
    // A batch is answered by a single line holding an array.
    const QJsonArray answers = QJsonDocument::fromJson(m_server.readLine()).array();
    ASSERT_EQ(answers.size(), 3);
    // The bare number 1 is no request object.
    EXPECT_EQ(answers[0][u"error"_s][u"code"_s].toInt(), -32600);
    EXPECT_EQ(answers[1][u"error"_s][u"code"_s].toInt(), -32601);
    // A lone surrogate has no UTF-8 form, so the message shows the replacement character in its
    // place.
    EXPECT_EQ(answers[1][u"error"_s][u"message"_s].toString(), u"Method not found: tools/\uFFFD"_s);
    // The valid member is still answered, in its own place, although the two before it failed.
    EXPECT_EQ(answers[2][u"id"_s].toString(), u"p"_s);
    EXPECT_EQ(m_library.agentRowCount(), before);
    // Writing still works after all of this. It comes after the count because it adds a row
    // itself.
    EXPECT_EQ(result(u"create_memory_scene"_s, QJsonObject{{u"name"_s, u"After"_s}})[u"slug"_s].toString(), u"after"_s);
}

// Checks that a write which cannot get the lock is reported as a failed tool call, leaves nothing
// behind, and succeeds once the lock is free.
TEST_F(McpScriptTest, ALockedLibraryGivesAnErrorAndStaysIntact)
{
    // Another writer holds the file's write lock for longer than the
    // script waits.
    SqliteConnection holder;
    holder.openFile(QDir(m_library.root()).filePath(u"tessaline.db"_s));
    // IMMEDIATE takes the write lock at once; a plain BEGIN would take none until its first write.
    holder.execute(u"BEGIN IMMEDIATE"_s);
    // The script has to give up within the 30 seconds that readLine() waits, or this counts as no
    // answer.
    const QJsonObject answer =
        call(u"create_memory_scene"_s, QJsonObject{{u"name"_s, u"Blocked"_s}});
    EXPECT_TRUE(answer[u"result"_s][u"isError"_s].toBool());
    EXPECT_TRUE(answer[u"result"_s][u"content"_s][0][u"text"_s].toString().contains(u"locked"_s))
        << QJsonDocument(answer).toJson().toStdString();
    // Releases the lock, which the second attempt below needs.
    holder.execute(u"ROLLBACK"_s);

    // Counted after the release, so a write that was merely delayed would be noticed.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) AS v FROM memory_scenes WHERE name = 'Blocked'"_s).toInt(), 0);
    EXPECT_EQ(m_library.integrity(), u"ok"_s);
    // The same name is free and gets its plain slug, as if the first attempt had never been made.
    EXPECT_EQ(result(u"create_memory_scene"_s, QJsonObject{{u"name"_s, u"Blocked"_s}})[u"slug"_s].toString(),
              u"blocked"_s);
}

} // namespace
