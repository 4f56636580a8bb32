/*
 * Fills the phonemizer's lookup tables from tab-separated files, one row at a time. loadFrom()
 * passes each file to a common row reader, together with a lambda that turns the cells into a map
 * entry. Phone cells are parsed while the rows arrive, so a string that does not parse throws out
 * of the middle of a file and the tables after it are not read. Phrase rows also update two
 * summaries of the keys, the longest length and the set of first words, which have to change
 * together with the phrase map.
 */
#include "app/engine/g2p/g2p_tables.h"

#include "app/common/app_error.h"
#include "app/common/log_categories.h"
#include "app/common/trim_text.h"
#include "app/engine/g2p/data_file.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using RowHandler = std::function<void(const QStringList &cells)>;

// The shared row reader: trimmed lines, "#" comments and empty lines skipped,
// cells split at TAB and trimmed, rows shorter than minCells ignored.
void _eachRow(const QString &path, int minCells, const RowHandler &handler)
{
    const std::optional<QString> text = readDataFile(path);
    if (!text)
        return;
    for (const QString &rawLine : splitLines(*text)) {
        const QString line = trimText(rawLine);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        QStringList cells = line.split(u'\t');
        // Handlers index cells up to minCells - 1 without a check and rely on this test. It counts
        // cells, not their content, so an empty cell passes.
        if (cells.size() < minCells)
            continue;
        for (QString &cell : cells)
            cell = trimText(cell);
        handler(cells);
    }
}

// A table's phone string; a bad one ends the whole load.
PhoneList _phones(const QString &text)
{
    Result<PhoneList> phones = parsePhones(text);
    if (!phones)
        throw AppError(phones.error().message);
    return std::move(phones).value();
}

// A column left out and an empty one both mean that the row has no such form.
std::optional<PhoneList> _optionalPhones(const QStringList &cells, int index)
{
    if (cells.size() <= index || cells.at(index).isEmpty())
        return std::nullopt;
    return _phones(cells.at(index));
}

} // namespace

void G2pTables::loadFrom(const QString &folder)
{
    const QString base = folder + u'/';

    _eachRow(base + u"exceptions.tsv"_s, 2,
             [this](const QStringList &cells) { exceptions.insert(cells.at(0), _phones(cells.at(1))); });

    _eachRow(base + u"function_words.tsv"_s, 3, [this](const QStringList &cells) {
        functionWords.insert(cells.at(0), FunctionWord{cells.at(1), _phones(cells.at(2)), _optionalPhones(cells, 3)});
    });

    _eachRow(base + u"phrases.tsv"_s, 3, [this](const QStringList &cells) {
        // Spaces are counted, so "as well as" has 2 + 1 = 3 words. The test comes before the
        // phones are parsed: an overlong phrase with bad phones gives the warning and does not end
        // the load.
        const qsizetype words = cells.at(0).count(u' ') + 1;
        if (words > kMaxPhraseWords) {
            qCWarning(lcEngine) << "phrases.tsv: skipped a phrase of" << words << "words, more than" << kMaxPhraseWords;
            return;
        }
        PhraseEntry entry;
        entry.kind = cells.at(1);
        // Without a "|" the split yields one piece, the list for the whole phrase.
        for (const QString &piece : cells.at(2).split(u'|'))
            entry.phones.append(_phones(trimText(piece)));
        entry.alt = _optionalPhones(cells, 3);
        const QString &key = cells.at(0);
        phrases.insert(key, std::move(entry));
        maxPhraseWords = std::max(maxPhraseWords, int(words));
        phraseStarts.insert(key.section(u' ', 0, 0));
    });

    _eachRow(base + u"letters.tsv"_s, 2,
             [this](const QStringList &cells) { letters.insert(cells.at(0), _phones(cells.at(1))); });

    _eachRow(base + u"units.tsv"_s, 3, [this](const QStringList &cells) {
        const UnitWord unit{cells.at(1), cells.at(2)};
        // Two unmarked rows that differ only in case share one key, and the later one wins.
        if (cells.size() > 3 && cells.at(3) == u"1"_s)
            unitsCased.insert(cells.at(0), unit);
        else
            units.insert(cells.at(0).toLower(), unit);
    });

    _eachRow(base + u"abbreviations.tsv"_s, 3, [this](const QStringList &cells) {
        abbreviations.insert(cells.at(0), Abbreviation{cells.at(1), cells.at(2)});
    });

    _eachRow(base + u"chat.tsv"_s, 2, [this](const QStringList &cells) {
        chat.insert(cells.at(0), ChatEntry{cells.at(1), cells.size() > 2 && cells.at(2) == u"1"_s});
    });
}
