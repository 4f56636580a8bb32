#include "app/sync/manifest/received_manifest.h"
#include "app/sync/exchange/row_versions.h"
#include "app/sync/exchange/sync_kinds.h"

#include <gtest/gtest.h>

using WireJson::Json;

namespace {

// The manifest as read from the whole JSON tree of the body.
ReceivedManifest fromTree(const QByteArray &body)
{
    Json tree = WireJson::parseObject(body);
    ReceivedManifest manifest;
    for (size_t k = 0; k < SyncKinds::all().size(); ++k) {
        const char *key = SyncKinds::all()[k].rowsKey;
        for (const Json &entry : WireJson::arrayOrEmpty(tree, key)) {
            const std::optional<QString> uuid = WireJson::optionalText(entry, "uuid");
            if (!entry.is_object() || !uuid)
                throw WireJson::Invalid(std::string("a summary of ") + key + " has no uuid");
            ReceivedSummary summary;
            summary.uuid = uuid->toUtf8();
            summary.hlc = WireJson::text(entry, "hlc").toUtf8();
            if (const std::optional<QString> h = WireJson::optionalText(entry, "h"))
                summary.h = h->toUtf8();
            if (entry.contains("updated_at"))
                summary.updatedAt = RowVersions::truncatedNumber(WireJson::toVariant(entry["updated_at"])).value_or(0);
            manifest.summaries[k].append(summary);
        }
        tree.erase(key);
    }
    manifest.head = tree;
    return manifest;
}

std::string describe(const ReceivedManifest &manifest)
{
    std::string text = manifest.head.dump();
    for (const QList<ReceivedSummary> &list : manifest.summaries) {
        text += "\n[";
        for (const ReceivedSummary &s : list)
            text += " {" + s.uuid.toStdString() + "|" + s.hlc.toStdString() + "|" + std::to_string(s.updatedAt) + "|" +
                    (s.h ? s.h->toStdString() : "<none>") + "}";
        text += " ]";
    }
    return text;
}

// What reading gives, or the failure's text.
std::string outcome(ReceivedManifest (*read)(const QByteArray &), const QByteArray &body)
{
    try {
        return describe(read(body));
    } catch (const WireJson::Invalid &error) {
        return std::string("invalid: ") + error.what();
    }
}

// Bodies of the plain shape every device writes, and bodies that leave it
// (escapes, other characters, other value types, nesting, repeated keys,
// faults): each is read as its whole JSON tree would be read.
TEST(ReceivedManifestTest, EveryBodyIsReadAsItsJsonTree)
{
    const char *const bodies[] = {
        // The plain shape.
        R"({"device":"d1","device_name":"Desk","mesh_secret":"s","mesh_peers":[{"peer_id":"p","name":"",)"
        R"("trusted_at":1,"removed_at":null,"last_host":null}],"notes":[{"uuid":"n1","hlc":"1-0000-a","h":"ab"},)"
        R"({"uuid":"n2","hlc":"2-0000-a","h":"cd"}],"projects":[],"memory_scenes":[{"uuid":"s1","hlc":"3","h":"x"}],)"
        R"("memory_items":[],"annotations":[{"uuid":"a1","updated_at":1765000000123,"h":"ef"},)"
        R"({"uuid":"a2","updated_at":-5,"h":"00"},{"uuid":"a3","updated_at":0}]})",
        // Spaces and line breaks anywhere between tokens.
        "{ \"device\" : \"d\" ,\n \"notes\" : [ { \"uuid\" : \"n1\" , \"hlc\" : \"1\" } ,\r\n\t{\"uuid\":\"n2\"} ] }\n",
        // Members kept as JSON: any value, with brackets and escapes inside strings.
        R"({"x":"a]}\"b","y":[1,{"z":"]"}],"t":true,"f":-1.5e3,"n":null,"e":{},"u":"\u00e9t\u00e9","notes":[]})",
        // Escapes and other characters inside summaries.
        R"({"notes":[{"uuid":"a\"b","hlc":"caf\u00e9","h":"\n"},{"uuid":"é","h":"x"}]})",
        // Members of other types in summaries.
        R"({"notes":[{"uuid":"n","hlc":5,"h":null,"extra":{"a":[1,{"b":"}"}]}}]})",
        R"({"notes":[{"uuid":"n","hlc":[1],"h":{"a":1}}]})",
        R"({"annotations":[{"uuid":"a","updated_at":5.7},{"uuid":"b","updated_at":1e3},)"
        R"({"uuid":"c","updated_at":18446744073709551615},{"uuid":"d","updated_at":"12"},)"
        R"({"uuid":"e","updated_at":{"x":1}},{"uuid":"f","updated_at":[2]},{"uuid":"g","updated_at":true},)"
        R"({"uuid":"h","updated_at":-0},{"uuid":"i","updated_at":123456789012345678901}]})",
        // Repeated keys: the last one counts.
        R"({"notes":[{"uuid":"first","uuid":"second","h":"1","h":"2"}],"device":"a","device":"b"})",
        R"({"notes":[{"uuid":"n1"}],"notes":[{"uuid":"n2"}]})",
        R"({"notes":[{"uuid":"n1"}],"notes":null})",
        R"({"notes":[{"uuid":"n1","uuid":5}]})",
        // Empty and null lists, an empty manifest.
        R"({"notes":null,"projects":[],"annotations":null})",
        "{}",
        // Faults.
        "",
        "[]",
        "5",
        "{",
        R"({"notes":[]} x)",
        R"({"notes":[],})",
        R"({"notes":[{"uuid":"a",}]})",
        R"({"notes":{}})",
        R"({"projects":5})",
        R"({"memory_items":"x"})",
        R"({"notes":[5]})",
        R"({"notes":[[]]})",
        R"({"notes":[{}]})",
        R"({"notes":[{"uuid":5}]})",
        R"({"notes":[{"uuid":{"a":1}}]})",
        R"({"notes":[{"h":"x"}]})",
        R"({"annotations":[{"uuid":"a","updated_at":01}]})",
        R"({"annotations":[{"uuid":"a","updated_at":1.}]})",
        R"({"x":[1,2}})",
        R"({"x":"unterminated})",
        "{\"notes\":[{\"uuid\":\"a\tb\"}]}",
        "{\"notes\":[{\"uuid\":\"\xff\"}]}",
        "{\"device\":\"\xc3\"}",
    };
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        const QByteArray bytes(body);
        EXPECT_EQ(outcome(&ReceivedManifest::parse, bytes), outcome(&fromTree, bytes));
    }
}

} // namespace
