/*
 * Adjusts the phones of a clause's units to their neighbours. stressClause() rewrites stresses
 * from the last unit to the first, joinClause() changes the end of a unit when the next begins
 * with a vowel, and takeSpokenGroups() gathers joined units into groups and hands them on. The
 * last one moves the contents out of the units, so it has to come after the other two, which read
 * them. spokenGroups() does the same on a copy.
 */
#include "app/engine/text/clause_rules.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

bool _hasPrimary(const PhoneList &phones)
{
    for (const Phone &phone : phones) {
        if (phone.stress == 1)
            return true;
    }
    return false;
}

bool _hasVowel(const PhoneList &phones)
{
    const QSet<QString> &vowels = vowelSet();
    for (const Phone &phone : phones) {
        if (vowels.contains(phone.symbol))
            return true;
    }
    return false;
}

PhoneList _unstressed(const PhoneList &phones)
{
    PhoneList result;
    result.reserve(phones.size());
    for (const Phone &phone : phones)
        result.append(Phone{phone.symbol, 0});
    return result;
}

// A strong form is used as given, without promotion, so it may come back with no primary stress.
PhoneList _strongOrPromoted(const Unit &unit)
{
    return unit.strong ? *unit.strong : promote(unit.phones);
}

// The new phones of the unit at index, walking back with seen telling
// whether a later unit carries a primary stress.
PhoneList _stressed(const Unit &unit, bool first, bool last, bool seen)
{
    // The kind decides which phones survive: "u" is flattened here, "uf" is raised only at the end
    // of the clause, and "ur" and "s" are raised while no later primary exists. Once one exists,
    // "ur" is flattened but "s" keeps its own stresses. An unlisted kind passes unchanged.
    const QString &kind = unit.kind;
    if (kind == u"u")
        return _unstressed(unit.phones);
    if (kind == u"uf")
        return last ? _strongOrPromoted(unit) : _unstressed(unit.phones);
    if (kind == u"ur")
        return seen ? _unstressed(unit.phones) : _strongOrPromoted(unit);
    if (kind == u"s")
        return seen ? unit.phones : _strongOrPromoted(unit);
    // With three "si" units whose raised forms carry a primary, the last is raised, the middle one
    // flattened and the first keeps its phones.
    if (kind == u"si") {
        if (!seen)
            return _strongOrPromoted(unit);
        return first ? unit.phones : _unstressed(unit.phones);
    }
    if (kind == u"pf")
        return last ? _strongOrPromoted(unit) : unit.phones;
    return unit.phones;
}

QString _firstWord(const QString &text)
{
    const qsizetype space = text.indexOf(u' ');
    return space < 0 ? text : text.left(space);
}

QString _lastWord(const QString &text)
{
    const qsizetype space = text.lastIndexOf(u' ');
    return space < 0 ? text : text.mid(space + 1);
}

// Final r-vowels that lose their r-colour before a vowel of the next word,
// which then begins with a linking "ɹ".
const QHash<QString, QString> &_splitRVowels()
{
    static const QHash<QString, QString> table = {
        {u"ɑːɹ"_s, u"ɑː"_s}, {u"ɔːɹ"_s, u"ɔː"_s}, {u"oːɹ"_s, u"oː"_s},
        {u"ɪɹ"_s, u"ɪ"_s},   {u"ɛɹ"_s, u"ɛ"_s},   {u"ʊɹ"_s, u"ʊ"_s},
    };
    return table;
}

bool _isKeptRVowel(const QString &symbol)
{
    return symbol == u"ɚ" || symbol == u"ɜː" || symbol == u"aɪɚ";
}

// Words before which no r is linked.
bool _blocksLinking(const QString &word)
{
    return word == u"and" || word == u"or" || word == u"if";
}

void _join(Unit &prev, const Unit &next)
{
    if (prev.phones.isEmpty() || next.phones.isEmpty())
        return;
    if (!vowelSet().contains(next.phones.first().symbol))
        return;

    // Changes go to a copy that is stored only at the end, so the returns below leave prev as it
    // was.
    PhoneList phones = prev.phones;
    Phone &last = phones.last();
    const QString word = _lastWord(prev.text);
    // These two cases stand before the test for blocking words, so "the" and "to" change even
    // ahead of "and", "or" or "if".
    if (word == u"the" && last.symbol == u"ə") {
        last.symbol = u"ɪ"_s;
    } else if (word == u"to" && last.symbol == u"ə") {
        last.symbol = u"ʊ"_s;
    } else if (_blocksLinking(_firstWord(next.text))) {
        return;
    } else if (const auto split = _splitRVowels().constFind(last.symbol); split != _splitRVowels().cend()) {
        // Only the symbol changes, so the vowel keeps its stress: "ɔːɹ" with stress 1 becomes "ɔː"
        // with stress 1, followed by an unstressed "ɹ".
        last.symbol = *split;
        phones.append(Phone{u"ɹ"_s, 0});
    } else if (_isKeptRVowel(last.symbol)) {
        phones.append(Phone{u"ɹ"_s, 0});
    } else if (last.symbol == u"t" && (prev.text == u"it" || prev.text == u"at") && phones.size() > 1 &&
               vowelSet().contains(phones.at(phones.size() - 2).symbol)) {
        // Applies when the unit's whole text is "it" or "at", not merely its last word, and a
        // vowel stands before the "t".
        last = Phone{u"ɾ"_s, 0};
    } else {
        return;
    }
    prev.phones = phones;
}

} // namespace

PhoneList promote(const PhoneList &phones)
{
    // Makes a second call harmless: no further primary is added to phones that have one.
    if (_hasPrimary(phones))
        return phones;
    // The last secondary stress wins: 2, 0, 2 becomes 2, 0, 1. Without a secondary the first vowel
    // is taken, and phones with no vowel come back unchanged.
    for (qsizetype i = phones.size() - 1; i >= 0; --i) {
        if (phones.at(i).stress == 2) {
            PhoneList result = phones;
            result[i].stress = 1;
            return result;
        }
    }
    const QSet<QString> &vowels = vowelSet();
    for (qsizetype i = 0; i < phones.size(); ++i) {
        if (vowels.contains(phones.at(i).symbol)) {
            PhoneList result = phones;
            result[i].stress = 1;
            return result;
        }
    }
    return phones;
}

void stressClause(QList<Unit> &units)
{
    bool seen = false;
    const qsizetype count = units.size();
    for (qsizetype i = count - 1; i >= 0; --i) {
        Unit &unit = units[i];
        unit.phones = _stressed(unit, i == 0, i == count - 1, seen);
        // Looks at the new phones, so a primary that was just flattened does not count for the
        // units before it.
        seen = seen || _hasPrimary(unit.phones);
    }

    // The fallback below runs only when no stress of any level is left; a single secondary is
    // enough to skip it.
    for (const Unit &unit : units) {
        for (const Phone &phone : unit.phones) {
            if (phone.stress != 0)
                return;
        }
    }
    // Reached, for example, when the units are all of kind "u". The last unit holding a vowel gets
    // a primary on its first vowel, since no secondary remains for promote() to prefer.
    for (qsizetype i = count - 1; i >= 0; --i) {
        if (_hasVowel(units.at(i).phones)) {
            units[i].phones = promote(units.at(i).phones);
            return;
        }
    }
}

void joinClause(QList<Unit> &units)
{
    // Goes left to right and changes only the earlier unit of a pair, so each decision sees the
    // next unit's phones before their own joining. Writing i + 1 < size covers empty and
    // single-unit clauses.
    for (qsizetype i = 0; i + 1 < units.size(); ++i)
        _join(units[i], units.at(i + 1));
}

void takeSpokenGroups(QList<Unit> &units, const std::function<void(SpokenGroup &&group)> &take)
{
    std::optional<SpokenGroup> group;
    const auto handOver = [&] {
        // A group whose phones are all empty is dropped together with its text.
        if (group && !group->phones.isEmpty())
            take(std::move(*group));
        group.reset();
    };
    for (Unit &unit : units) {
        // Units A, B (joined) and C give a merged group AB and a group C. The group keeps the
        // source of its first unit only, and a joined unit with no group before it starts one.
        if (unit.joined && group) {
            group->merged = true;
            group->text += unit.text;
            group->phones += unit.phones;
            continue;
        }
        handOver();
        group = SpokenGroup{false, std::move(unit.phones), std::move(unit.source), std::move(unit.text)};
    }
    handOver();
}

QList<SpokenGroup> spokenGroups(const QList<Unit> &units)
{
    QList<SpokenGroup> groups;
    // The copy is what gets emptied, so the caller's units stay intact.
    QList<Unit> spent = units;
    takeSpokenGroups(spent, [&groups](SpokenGroup &&group) { groups.append(std::move(group)); });
    return groups;
}
