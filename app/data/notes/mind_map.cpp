#include "app/data/notes/mind_map.h"

#include "app/common/ecma_regex.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"

#include <QSet>
#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString notePrefix = u"note:"_s;
const QString filePrefix = u"file:"_s;

const EcmaRegex &_headingRe()
{
    static const EcmaRegex re(u"^(#{1,6})\\s+(.*)$"_s);
    return re;
}

const EcmaRegex &_bulletRe()
{
    static const EcmaRegex re(u"^([ \\t]*)[-*+]\\s+(.*)$"_s);
    return re;
}

const EcmaRegex &_linkRe()
{
    static const EcmaRegex re(u"\\[([^\\]]+)\\]\\(((?:note|file):[^)]+)\\)"_s);
    return re;
}

const EcmaRegex &_noteLinkUuidRe()
{
    static const EcmaRegex re(u"\\(note:([^)\\s]+)\\)"_s);
    return re;
}

const EcmaRegex &_spaceRunRe()
{
    static const EcmaRegex re(u"\\s{2,}"_s);
    return re;
}

struct TextAndLink {
    QString title;
    std::optional<QString> label;
    std::optional<QString> target;
};

// A node's trimmed text split into its title and its first link. A second
// link stays part of the title.
TextAndLink _extractTextAndLink(const QString &text)
{
    const QRegularExpressionMatch link = _linkRe().match(text);
    if (!link.hasMatch())
        return {text, std::nullopt, std::nullopt};
    const QString label = trimText(link.captured(1));
    QString rest = text;
    rest.remove(link.capturedStart(0), link.capturedLength(0));
    rest = trimText(_spaceRunRe().replaceAll(rest, [](const QRegularExpressionMatch &) { return u" "_s; }));
    return {rest.isEmpty() ? label : rest, label, trimText(link.captured(2))};
}

// Indentation width of a bullet: a tab counts as two columns.
int _indentWidth(const QString &indent)
{
    int width = 0;
    for (const QChar c : indent)
        width += c == u'\t' ? 2 : 1;
    return width;
}

QStringList _lines(const QString &markdown)
{
    QString text = markdown;
    text.replace(u"\r\n"_s, u"\n"_s);
    return text.split(u'\n');
}

bool _isBlank(const QString &line)
{
    return trimText(line).isEmpty();
}

// Builds the tree in a flat list first: children refer to their parent by
// index, so growing the list never invalidates what the stack holds.
class TreeBuilder {
public:
    // lines bounds the number of nodes: room for all of them is made at
    // once, so that a large outline is not moved as the list grows.
    TreeBuilder(QString fallbackTitle, qsizetype lines)
        : m_fallbackTitle(std::move(fallbackTitle))
    {
        m_nodes.reserve(size_t(lines) + 1);
    }

    bool hasRoot() const { return !m_nodes.empty(); }

    void makeRoot(const TextAndLink &root)
    {
        m_nodes.push_back(Item{{u"0"_s, root.title, 0, root.label, root.target, {}}, {}});
        m_stack.push_back({-1, 0});
    }

    void ensureRoot()
    {
        if (!hasRoot())
            makeRoot({m_fallbackTitle, std::nullopt, std::nullopt});
    }

    void add(int key, const TextAndLink &text)
    {
        ensureRoot();
        while (m_stack.size() > 1 && m_stack.back().key >= key)
            m_stack.pop_back();
        const size_t parent = m_stack.back().index;
        const MindMapNode &parentNode = m_nodes[parent].node;
        MindMapNode node{parentNode.id + u'.' + QString::number(m_nodes[parent].children.size()),
                         text.title,
                         parentNode.depth + 1,
                         text.label,
                         text.target,
                         {}};
        m_nodes.push_back(Item{std::move(node), {}});
        const size_t index = m_nodes.size() - 1;
        m_nodes[parent].children.push_back(index);
        m_stack.push_back({key, index});
    }

    // Hands the tree out; the builder is spent.
    MindMapNode finish()
    {
        ensureRoot();
        return build(0);
    }

private:
    struct Item {
        MindMapNode node;
        std::vector<size_t> children;
    };
    struct Level {
        int key;
        size_t index;
    };

    MindMapNode build(size_t index)
    {
        MindMapNode node = std::move(m_nodes[index].node);
        node.children.reserve(qsizetype(m_nodes[index].children.size()));
        for (const size_t child : m_nodes[index].children)
            node.children.append(build(child));
        return node;
    }

    QString m_fallbackTitle;
    std::vector<Item> m_nodes;
    std::vector<Level> m_stack;
};

// Text on one outline line: the characters that end a line for the reader's
// patterns become spaces.
QString _oneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029))
            c = u' ';
    }
    return line;
}

// A title as a link label that reads back as the same link: brackets would
// end the label and "(note:" would read as a second linked note, so they
// take their full-width forms.
QString _shownTitle(const QString &title)
{
    QString shown = _oneLine(title);
    shown.replace(u'[', u'「').replace(u']', u'」');
    shown.replace(u"("_s + notePrefix, u"（"_s + notePrefix);
    shown = trimText(shown);
    return shown.isEmpty() ? trPair(u"未命名文档"_s, u"Untitled Article"_s) : shown;
}

// A uuid as link target: anything but letters, digits and "-._~" is
// percent-encoded, so that a blank, a bracket or a "%" cannot end or bend
// the link. Uuids made here hold none of them and are written as they are.
QString _linkedUuid(const QString &uuid)
{
    return QString::fromLatin1(uuid.toUtf8().toPercentEncoding());
}

// The value of a hexadecimal digit, or -1.
int _hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The uuid of a link target: each "%" with two hexadecimal digits is
// decoded; any other "%" stays as written, so hand-written maps read as
// before.
QString _uuidOfLink(const QString &target)
{
    const QByteArray text = trimText(target).toUtf8();
    QByteArray decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int high = i + 2 < text.size() ? _hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? _hexValue(text[i + 2]) : -1;
        if (text[i] == '%' && low >= 0) {
            decoded.append(char(high * 16 + low));
            i += 2;
        } else {
            decoded.append(text[i]);
        }
    }
    return QString::fromUtf8(decoded);
}

QString _linkLine(const QString &indent, const MindMapLinkEntry &entry, const QString &uuid)
{
    return indent + u"- ["_s + _shownTitle(entry.title) + u"]("_s + notePrefix + _linkedUuid(uuid) + u')';
}

enum class BranchKind { None, Bullet, Heading };

struct Branch {
    BranchKind kind = BranchKind::None;
    qsizetype line = -1;
};

Branch _findBranch(const QStringList &lines, const QString &group)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch bullet = _bulletRe().match(lines[i]);
        if (bullet.hasMatch() && _indentWidth(bullet.captured(1)) == 0 &&
            _extractTextAndLink(trimText(bullet.captured(2))).title == group)
            return {BranchKind::Bullet, i};
        const QRegularExpressionMatch heading = _headingRe().match(trimText(lines[i]));
        if (heading.hasMatch() && heading.captured(1).size() >= 2 &&
            _extractTextAndLink(trimText(heading.captured(2))).title == group)
            return {BranchKind::Heading, i};
    }
    return {};
}

// One past the last line of the branch's section.
qsizetype _sectionEnd(const QStringList &lines, const Branch &branch)
{
    qsizetype end = branch.line + 1;
    for (; end < lines.size(); ++end) {
        if (branch.kind == BranchKind::Heading) {
            if (_headingRe().contains(trimText(lines[end])))
                break;
            continue;
        }
        if (_isBlank(lines[end]))
            continue;
        const QRegularExpressionMatch bullet = _bulletRe().match(lines[end]);
        if (!bullet.hasMatch() || _indentWidth(bullet.captured(1)) == 0)
            break;
    }
    return end;
}

} // namespace

bool MindMapNode::isNoteLink() const
{
    return linkTarget && linkTarget->startsWith(notePrefix);
}

std::optional<QString> MindMapNode::noteUuid() const
{
    if (!isNoteLink())
        return std::nullopt;
    return _uuidOfLink(linkTarget->mid(notePrefix.size()));
}

bool MindMapNode::isFileLink() const
{
    return linkTarget && linkTarget->startsWith(filePrefix);
}

std::optional<QString> MindMapNode::filePath() const
{
    if (!isFileLink())
        return std::nullopt;
    return trimText(linkTarget->mid(filePrefix.size()));
}

MindMapNode parseMindMapMarkdown(const QString &markdown, const std::optional<QString> &fallbackTitle)
{
    const QString fallback = fallbackTitle.value_or(trPair(u"未命名导图"_s, u"Untitled Mind Map"_s));
    const QStringList lines = _lines(markdown);
    TreeBuilder tree(fallback, lines.size());
    for (const QString &line : lines) {
        const QString trimmed = trimText(line);
        if (trimmed.isEmpty())
            continue;
        if (const QRegularExpressionMatch heading = _headingRe().match(trimmed); heading.hasMatch()) {
            const int level = int(heading.captured(1).size());
            TextAndLink text = _extractTextAndLink(trimText(heading.captured(2)));
            if (level == 1 && !tree.hasRoot()) {
                if (text.title.isEmpty())
                    text.title = fallback;
                tree.makeRoot(text);
            } else {
                // A heading of level L sits where a bullet indented by
                // 2 × (L − 2) columns would; a later "#" lands under the root.
                tree.add(2 * (level - 2), text);
            }
            continue;
        }
        if (const QRegularExpressionMatch bullet = _bulletRe().match(line); bullet.hasMatch()) {
            tree.ensureRoot();
            const TextAndLink text = _extractTextAndLink(trimText(bullet.captured(2)));
            if (!text.title.isEmpty() || text.target)
                tree.add(_indentWidth(bullet.captured(1)), text);
        }
        // Plain text between the items is not part of the map.
    }
    return tree.finish();
}

QStringList extractMindMapNoteUuids(const QString &markdown)
{
    QStringList uuids;
    QSet<QString> seen;
    for (const QRegularExpressionMatch &match : _noteLinkUuidRe().globalMatch(markdown)) {
        const QString uuid = _uuidOfLink(match.captured(1));
        if (!uuid.isEmpty() && !seen.contains(uuid)) {
            seen.insert(uuid);
            uuids.append(uuid);
        }
    }
    return uuids;
}

QString appendLinksToMindMap(const QString &markdown, const QList<MindMapLinkEntry> &entries, const QString &rootTitle)
{
    const QString inbox = trPair(u"待整理"_s, u"Inbox"_s);

    struct Group {
        QString name;
        QList<std::pair<MindMapLinkEntry, QString>> entries; // entry, trimmed uuid
    };
    QList<Group> groups;
    const QStringList linked = extractMindMapNoteUuids(markdown);
    QSet<QString> known(linked.begin(), linked.end());
    for (const MindMapLinkEntry &entry : entries) {
        const QString uuid = trimText(entry.noteUuid);
        if (uuid.isEmpty() || known.contains(uuid))
            continue;
        known.insert(uuid);
        QString name = trimText(_oneLine(entry.group.value_or(QString())));
        if (name.isEmpty())
            name = inbox;
        auto group = std::find_if(groups.begin(), groups.end(), [&name](const Group &g) { return g.name == name; });
        if (group == groups.end()) {
            groups.append(Group{name, {}});
            group = groups.end() - 1;
        }
        group->entries.append({entry, uuid});
    }
    if (groups.isEmpty())
        return markdown;

    QStringList lines = _isBlank(markdown) ? QStringList{u"# "_s + rootTitle, QString()} : _lines(markdown);
    for (const Group &group : std::as_const(groups)) {
        const Branch branch = _findBranch(lines, group.name);
        if (branch.kind == BranchKind::None) {
            while (!lines.isEmpty() && _isBlank(lines.last()))
                lines.removeLast();
            if (!lines.isEmpty())
                lines.append(QString());
            lines.append(u"- "_s + group.name);
            for (const auto &[entry, uuid] : group.entries)
                lines.append(_linkLine(u"  "_s, entry, uuid));
            continue;
        }
        qsizetype at = _sectionEnd(lines, branch);
        while (at > branch.line + 1 && _isBlank(lines[at - 1]))
            --at;
        const QString indent = branch.kind == BranchKind::Bullet ? u"  "_s : QString();
        for (const auto &[entry, uuid] : group.entries)
            lines.insert(at++, _linkLine(indent, entry, uuid));
    }
    return trimEnd(lines.join(u'\n')) + u'\n';
}
