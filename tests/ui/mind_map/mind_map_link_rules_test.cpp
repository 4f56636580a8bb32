/*
 * Checks the rules behind the unlinked-articles banner and Link All on records built in memory,
 * without a store or an editor. One test covers which articles count as unlinked and which branch
 * they get; the others cover the wording and the fallback titles in both languages.
 */
#include "app/ui/mind_map/mind_map_link_rules.h"

#include "tests/ui/ui_fixture.h"

namespace {

using namespace Qt::StringLiterals;

// Sets just the fields given here; the content stays empty, so links are found in the outline
// passed to the rule, not in the note.
Note doc(const QString &uuid, const QString &title, const QString &projectUuid = {},
         NoteKind kind = NoteKind::Doc)
{
    Note note;
    note.uuid = uuid;
    note.title = title;
    note.projectUuid = projectUuid;
    note.kind = kind;
    return note;
}

Project space(const QString &uuid, const QString &name)
{
    Project project;
    project.uuid = uuid;
    project.name = name;
    return project;
}

class MindMapLinkRulesTest : public UiFixture {
protected:
    // Does not restore the previous language, so a test that checks wording sets it before each
    // group of checks.
    void english(bool on)
    {
        AppLocale::instance().setValue(on ? AppLanguage::En : AppLanguage::Zh);
        AppLocale::instance().syncWithPlatform();
    }
};

TEST_F(MindMapLinkRulesTest, KeepsTheSpacesUnlinkedArticlesWithTheirSubSpaceAsBranch)
{
    const Project home = space(u"s1"_s, u"Home"_s);
    const QList<Project> spaces{home, space(u"s2"_s, u"Papers"_s)};
    const Note map = doc(u"m"_s, u"Map"_s, u"s1"_s, NoteKind::Mindmap);
    // The two maps drop out by kind and "d" because the outline links it. Of the rest, "a" lies in
    // the Space itself and has no branch, "b" takes the name of its sub-Space, and "c" names a
    // Space that is not in the list, so it is kept without a branch.
    const QList<Note> listed{doc(u"m"_s, u"Map"_s, u"s1"_s, NoteKind::Mindmap), doc(u"a"_s, u"A"_s, u"s1"_s),
                             doc(u"b"_s, u"B"_s, u"s2"_s), doc(u"c"_s, u"C"_s, u"gone"_s),
                             doc(u"d"_s, u"D"_s, u"s1"_s), doc(u"o"_s, u"Other map"_s, u"s1"_s, NoteKind::Mindmap)};
    const QList<UnlinkedDoc> unlinked =
        MindMapLinkRules::unlinkedDocs(listed, map, u"- [D](note:d)"_s, home, spaces);
    QStringList shown;
    // Joins uuid and branch into one string, with "-" for no branch, so a single comparison covers
    // choice, order and branch.
    for (const UnlinkedDoc &each : unlinked)
        shown << each.note.uuid + u":"_s + each.branchName.value_or(u"-"_s);
    EXPECT_EQ(shown, (QStringList{u"a:-"_s, u"b:Papers"_s, u"c:-"_s}));
    EXPECT_TRUE(MindMapLinkRules::unlinkedDocs(listed, map, QString(), std::nullopt, spaces).isEmpty())
        << "a map outside any Space offers nothing";
}

TEST_F(MindMapLinkRulesTest, BannerNamesTwoAndCountsInBothLanguages)
{
    struct Case {
        QStringList titles;
        QString zh;
        QString en;
    };
    // The count includes every article, but at most two are named and a third turns into the
    // ellipsis. An empty title gets a placeholder.
    const QList<Case> cases{
        {{u"A"_s}, u"有 1 篇空间新文章未挂入导图：《A》"_s, u"1 unlinked Space article: \"A\""_s},
        {{u"A"_s, u""_s}, u"有 2 篇空间新文章未挂入导图：《A》、《未命名》"_s,
         u"2 unlinked Space articles: \"A\", \"Untitled\""_s},
        {{u"A"_s, u"B"_s, u"C"_s}, u"有 3 篇空间新文章未挂入导图：《A》、《B》 等"_s,
         u"3 unlinked Space articles: \"A\", \"B\"…"_s},
    };
    for (const Case &c : cases) {
        QList<UnlinkedDoc> unlinked;
        // The title serves as the uuid too, as the banner's wording does not depend on it.
        for (const QString &title : c.titles)
            unlinked.append({std::nullopt, doc(title, title)});
        english(false);
        EXPECT_EQ(MindMapLinkRules::bannerText(unlinked), c.zh);
        english(true);
        EXPECT_EQ(MindMapLinkRules::bannerText(unlinked), c.en);
    }
}

TEST_F(MindMapLinkRulesTest, RootTitleFallsBackToTheSpaceThenToSpaceOverview)
{
    english(true);
    // The map's own title wins, then the Space's name, then a fixed text.
    EXPECT_EQ(MindMapLinkRules::rootTitle(u"Trip"_s, space(u"s"_s, u"Home"_s)), u"Trip"_s);
    EXPECT_EQ(MindMapLinkRules::rootTitle(QString(), space(u"s"_s, u"Home"_s)), u"Home"_s);
    EXPECT_EQ(MindMapLinkRules::rootTitle(QString(), std::nullopt), u"Space Overview"_s);
    // One article takes the singular in English.
    EXPECT_EQ(MindMapLinkRules::linkedMessage(1), u"Linked 1 article to Mind Map"_s);
    // A list entry without a title reads "Untitled Article", unlike the shorter "Untitled" in the
    // banner.
    EXPECT_EQ(MindMapLinkRules::linkEntries({{u"Papers"_s, doc(u"u"_s, QString())}}).first().title,
              u"Untitled Article"_s);
    english(false);
    EXPECT_EQ(MindMapLinkRules::rootTitle(QString(), std::nullopt), u"空间总览"_s);
    EXPECT_EQ(MindMapLinkRules::linkedMessage(3), u"已将 3 篇新文章挂入导图"_s);
}

} // namespace
