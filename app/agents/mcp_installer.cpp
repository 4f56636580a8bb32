/*
 * Registers a Python script as an MCP server in the agents' configuration files. The script is
 * first copied into the library folder, and its path then goes into each entry written and each
 * comparison, so inspect and install agree only when given the same path. Both, like uninstall,
 * read the configuration afresh, work on its text in memory and leave writing to
 * AgentFile::replaceText. Codex goes through TomlSection, the JSON formats through nlohmann's
 * ordered_json. The coroutines wait only for each other, so the file work runs on the calling
 * thread.
 */
#include "app/agents/mcp_installer.h"

#include "app/agents/agent_file.h"
#include "app/agents/home_folder.h"
#include "app/agents/toml_section.h"
#include "app/common/app_error.h"
#include "app/common/atomic_file.h"
#include "app/common/library_folder.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/data/store/notes_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// The asset and the installed copy share this name, and the path is part of each entry, so another
// name makes existing entries outdated.
const QString scriptFileName = u"tessaline_mcp.py"_s;
// The same key finds, writes and erases the JSON entry; after a change, entries already written
// would be neither found nor removed.
const std::string entryKey = "tessaline";

// Strict JSON (no comments, no trailing commas) whose root is an object.
Json _decodeJsonMap(const QString &text)
{
    Json root;
    try {
        // The last two arguments make parse throw on errors and reject comments, which the parsed
        // tree could not carry back into the file.
        root = Json::parse(text.toStdString(), nullptr, true, false);
    } catch (const Json::exception &e) {
        // inspect and _hasTessalineEntry catch only AppError, so the library's own exception must
        // not leave this function.
        throw AppError(QString::fromUtf8(e.what()));
    }
    if (!root.is_object())
        throw AppError(trPair(u"根节点不是 JSON 对象"_s, u"Root element is not a JSON object"_s));
    return root;
}

QString _encode(const Json &root)
{
    // Indents by two spaces and ends with a newline, whatever layout the file had before.
    return QString::fromStdString(root.dump(2)) + u'\n';
}

std::string _containerKey(McpClientFormat format)
{
    return format == McpClientFormat::OpencodeJson ? "mcp" : "mcpServers";
}

Json _entry(McpClientFormat format, const QString &scriptPath)
{
    const std::string path = scriptPath.toStdString();
    Json entry = Json::object();
    if (format == McpClientFormat::OpencodeJson) {
        entry["type"] = "local";
        entry["command"] = Json::array({"python3", path});
        entry["enabled"] = true;
    } else {
        entry["command"] = "python3";
        entry["args"] = Json::array({path});
    }
    return entry;
}

// The member "tessaline" of the root's container, when the container is an
// object that holds one.
const Json *_existingEntry(const Json &root, McpClientFormat format)
{
    const auto container = root.find(_containerKey(format));
    if (container == root.end() || !container->is_object())
        return nullptr;
    const auto entry = container->find(entryKey);
    // The pointer leads into root and is valid only while root lives unchanged.
    return entry == container->end() ? nullptr : &*entry;
}

// Compares just the members that start the script: an added "env", or "enabled" set to false for
// OpenCode, still counts as current, while another path or one more argument does not.
bool _isCurrentEntry(const Json &entry, McpClientFormat format, const QString &scriptPath)
{
    if (!entry.is_object())
        return false;
    const std::string path = scriptPath.toStdString();
    const auto command = entry.find("command");
    if (format == McpClientFormat::OpencodeJson) {
        const auto type = entry.find("type");
        return type != entry.end() && *type == "local" && command != entry.end() && command->is_array() &&
               command->size() == 2 && (*command)[0] == "python3" && (*command)[1] == path;
    }
    const auto args = entry.find("args");
    return command != entry.end() && *command == "python3" && args != entry.end() && args->is_array() &&
           args->size() == 1 && (*args)[0] == path;
}

McpStatus _inspectText(const McpTarget &target, const QString &text, const QString &scriptPath)
{
    if (target.format == McpClientFormat::CodexToml) {
        const std::optional<TomlSection::Span> span = TomlSection::find(text);
        if (!span)
            return McpStatus::Missing;
        // The span's end is exclusive, so a section from 40 to 100 gives 60 characters. Both sides
        // are trimmed, so blank lines around the section make no difference, but a changed
        // character inside it means outdated.
        const QString section = text.mid(span->start, span->end - span->start).trimmed();
        return section == TomlSection::codexBlock(scriptPath).trimmed() ? McpStatus::Installed : McpStatus::Outdated;
    }
    const Json root = _decodeJsonMap(text);
    const Json *entry = _existingEntry(root, target.format);
    if (!entry)
        return McpStatus::Missing;
    return _isCurrentEntry(*entry, target.format, scriptPath) ? McpStatus::Installed : McpStatus::Outdated;
}

QString _installedText(const McpTarget &target, const QString &oldText, const QString &scriptPath)
{
    if (target.format == McpClientFormat::CodexToml)
        return TomlSection::upsert(oldText, TomlSection::codexBlock(scriptPath));
    // A missing or blank file starts from an empty object, because parsing blank text would throw.
    Json root = oldText.trimmed().isEmpty() ? Json::object() : _decodeJsonMap(oldText);
    const std::string key = _containerKey(target.format);
    const auto found = root.find(key);
    // Initialised with "=", since braces around a Json value can wrap it in an array. A value that
    // is not an object cannot hold named members, so an empty object takes its place.
    Json container = found != root.end() && found->is_object() ? *found : Json::object();
    container[entryKey] = _entry(target.format, scriptPath);
    // An existing key keeps its position among the members; a new one goes to the end.
    root[key] = std::move(container);
    return _encode(root);
}

QString _uninstalledText(const McpTarget &target, const QString &oldText)
{
    if (target.format == McpClientFormat::CodexToml)
        return TomlSection::remove(oldText);
    Json root = _decodeJsonMap(oldText);
    const auto found = root.find(_containerKey(target.format));
    // Erasing an absent key does nothing, and the container stays even when this empties it.
    if (found != root.end() && found->is_object())
        found->erase(entryKey);
    return _encode(root);
}

// Tells whether an entry is there, current or outdated. A file that cannot be read or parsed
// counts as having none, so one broken file does not end the survey of the others.
bool _hasTessalineEntry(const McpTarget &target)
{
    try {
        const std::optional<QString> text = AgentFile::readTextIfExists(target.configPath);
        if (!text)
            return false;
        if (target.format == McpClientFormat::CodexToml)
            return TomlSection::find(*text).has_value();
        // The decoded temporary lives until the end of this statement, so the pointer is still
        // valid when compared.
        return _existingEntry(_decodeJsonMap(*text), target.format) != nullptr;
    } catch (const AppError &e) {
        qCDebug(lcAgents) << "no MCP entry readable in" << target.configPath << e.message();
        return false;
    }
}

// Where an agent leaves traces besides its configuration file.
QStringList _detectionFolders(const QString &id)
{
    if (id == u"claude")
        return {u".claude"_s};
    if (id == u"cursor")
        return {u".cursor"_s};
    if (id == u"antigravity")
        return {u".gemini/antigravity"_s, u".gemini"_s};
    if (id == u"codex")
        return {u".codex"_s};
    if (id == u"opencode")
        return {u".config/opencode"_s};
    return {};
}

// The configuration file or a single trace folder is enough. An id that _detectionFolders does not
// know yields no folders, leaving only the file test.
bool _isDetected(const McpTarget &target, const QDir &home)
{
    if (QFileInfo::exists(target.configPath))
        return true;
    const QStringList folders = _detectionFolders(target.id);
    return std::any_of(folders.cbegin(), folders.cend(),
                       [&](const QString &folder) { return QFileInfo::exists(home.filePath(folder)); });
}

} // namespace

namespace McpInstaller {

QString scriptAssetPath()
{
    return appAssetPath(u"mcp/"_s + scriptFileName);
}

QString installScript(const QString &root, const QString &assetPath)
{
    if (!QDir().mkpath(root))
        throw AppError(trPair(u"无法创建文件夹 %1"_s, u"Could not create the folder %1"_s).arg(root));
    const QString scriptPath = QDir(root).filePath(scriptFileName);
    // Read before anything is written, so an unreadable asset leaves the installed copy alone.
    const QString asset = AgentFile::readText(assetPath);
    const QFileInfo installed(scriptPath);
    if (installed.exists()) {
        // Equal text returns without touching contents or permissions. A copy that is unreadable
        // or not UTF-8 throws and is then replaced like a differing one.
        try {
            if (AgentFile::readText(scriptPath) == asset)
                return scriptPath;
        } catch (const AppError &e) {
            qCInfo(lcAgents) << "the installed MCP script is replaced:" << e.message();
        }
    }
    const Result<void> written = writeFileAtomically(scriptPath, asset.toUtf8(), ParentFolders::MustExist);
    if (!written)
        throw AppError(written.error().message);
    // Adds execute rights to those already there, so 0644 becomes 0755. A failure is only logged:
    // the entries run the script through python3, which just has to read it.
    const QFileDevice::Permissions executable =
        QFile::permissions(scriptPath) | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    if (!QFile::setPermissions(scriptPath, executable))
        qCWarning(lcAgents) << "could not mark the MCP script executable:" << scriptPath;
    return scriptPath;
}

QCoro::Task<QString> ensureScriptInstalled()
{
    const QString root = NotesDb::instance().root();
    if (root.isEmpty())
        throw AppError(trPair(u"笔记库还没有打开"_s, u"The library is not open yet"_s));
    co_return installScript(root, scriptAssetPath());
}

QCoro::Task<McpInspection> inspect(McpTarget target, QString scriptPath)
{
    // The status is assigned only once _inspectText has returned, so an exception leaves "missing"
    // together with the error.
    McpInspection inspection{target, McpStatus::Missing, std::nullopt};
    try {
        const std::optional<QString> text = AgentFile::readTextIfExists(target.configPath);
        if (text)
            inspection.status = _inspectText(target, *text, scriptPath);
    } catch (const AppError &e) {
        inspection.error = trPair(u"解析失败："_s, u"Parse failed: "_s) + e.message();
    }
    co_return inspection;
}

QCoro::Task<QList<McpInspection>> inspectAll(QList<McpTarget> targets, QString scriptPath)
{
    QList<McpInspection> inspections;
    for (const McpTarget &target : targets) {
        auto one = inspect(target, scriptPath);
        inspections.append(co_await one);
    }
    co_return inspections;
}

QCoro::Task<> install(McpTarget target, QString scriptPath)
{
    const std::optional<QString> oldText = AgentFile::readTextIfExists(target.configPath);
    // Built before any write: text that does not parse throws here, with the file and its backup
    // untouched.
    const QString newText = _installedText(target, oldText.value_or(QString()), scriptPath);
    AgentFile::replaceText(target.configPath, oldText, newText);
    co_return;
}

QCoro::Task<int> installAll(QList<McpInspection> inspections, QString scriptPath)
{
    int installed = 0;
    for (const McpInspection &inspection : inspections) {
        // Goes by the recorded status without inspecting again. A target whose inspection failed
        // is recorded as missing, so it is tried too; if it throws, the targets before it stay
        // installed.
        if (inspection.status == McpStatus::Installed)
            continue;
        auto one = install(inspection.target, scriptPath);
        co_await one;
        ++installed;
    }
    co_return installed;
}

QCoro::Task<> uninstall(McpTarget target)
{
    const std::optional<QString> oldText = AgentFile::readTextIfExists(target.configPath);
    if (!oldText)
        co_return;
    const QString newText = _uninstalledText(target, *oldText);
    // Equal text causes no write, which also keeps an earlier backup.
    if (newText != *oldText)
        AgentFile::replaceText(target.configPath, oldText, newText);
}

QCoro::Task<AgentConnectionSummary> detectConnectionSummary()
{
    AgentConnectionSummary summary;
    const QString home = homeFolder();
    if (home.isEmpty())
        co_return summary;
    const QDir homeDir(home);
    // Passing home on makes the targets and the trace folders rest on one reading of HOME.
    for (const McpTarget &target : defaultMcpTargets(home)) {
        if (_isDetected(target, homeDir))
            summary.detectedNames.append(target.name);
        // After the first entry found, later configurations are not parsed, but detection goes on
        // so that the list of names is complete.
        if (!summary.anyInstalled)
            summary.anyInstalled = _hasTessalineEntry(target);
    }
    co_return summary;
}

} // namespace McpInstaller
