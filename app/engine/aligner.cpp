/*
 * Loads a table of symbol and letter-chunk scores and uses it to split a word into one chunk per
 * token by dynamic programming. align() strips the stress digits, fills a grid row by row, where
 * each row extends the best splits of the row before by one phone, and then walks the recorded
 * chunk lengths back from the last cell. The table is only read during alignment.
 */
#include "app/engine/aligner.h"

#include "app/common/app_error.h"
#include "app/engine/g2p/data_file.h"
#include "app/engine/text/word_limits.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A phone never spells more letters than this.
constexpr qsizetype kMaxChunk = 4;
// Marks a grid cell that no split reaches; such cells are skipped before anything is added to
// them.
constexpr double kUnreachable = -1e18;

// The score of a pair the table does not list: one letter is the most
// likely, every letter more or less costs 2.
double _unlistedScore(qsizetype length)
{
    // Gives -14 for one letter, -16 for none or two, and -20 for four.
    return -14.0 - 2.0 * double(std::abs(length - 1));
}

} // namespace

std::optional<Aligner> Aligner::loadFrom(const QString &folder)
{
    const QString path = folder + u"/align.json"_s;
    const std::optional<QString> text = readDataFile(path);
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // A failed parse yields a null document, which selects the parser's message; valid JSON of
    // another kind, such as an array, is reported as not an object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw AppError(path + u": "_s + (document.isNull() ? error.errorString() : u"not an object"_s));
    Aligner aligner;
    const QJsonObject table = document.object();
    for (auto symbol = table.begin(); symbol != table.end(); ++symbol) {
        QHash<QString, double> &chunks = aligner.scores[symbol.key()];
        const QJsonObject row = symbol.value().toObject();
        for (auto chunk = row.begin(); chunk != row.end(); ++chunk)
            chunks.insert(chunk.key(), chunk.value().toDouble());
    }
    return aligner;
}

std::optional<QStringList> Aligner::align(const QString &word, const QStringList &tokens) const
{
    QStringList phones;
    phones.reserve(tokens.size());
    for (const QString &token : tokens) {
        const bool stressed = token.endsWith(u'0') || token.endsWith(u'1') || token.endsWith(u'2');
        phones.append(stressed ? token.chopped(1) : token);
    }
    const qsizetype n = phones.size();
    const qsizetype length = word.size();
    // Turned away before the grid is allocated: two phones cover at most 8 letters, so a word of 9
    // can have no split.
    if (n == 0 || kMaxChunk * n < length || length > kLongestReadWord)
        return std::nullopt;

    // score[j][k]: the best score of spelling the first k letters with the
    // first j phones; back[j][k]: the length of phone j's chunk in it.
    const qsizetype width = length + 1;
    // Both grids are flat, with cell (j, k) at j * width + k. Only cell (0, 0) starts as
    // reachable, so every split begins at the first letter.
    std::vector<double> score((n + 1) * width, kUnreachable);
    std::vector<qsizetype> back((n + 1) * width, 0);
    score[0] = 0;
    for (qsizetype j = 1; j <= n; ++j) {
        const QHash<QString, double> *known = nullptr;
        const auto row = scores.constFind(phones.at(j - 1));
        if (row != scores.cend())
            known = &row.value();
        for (qsizetype k = 0; k <= length; ++k) {
            double &best = score[j * width + k];
            // Phone j takes the q letters that end at k, and phones 1 to j - 1 must already have
            // spelled the k - q letters before them. With q = 0 the phone gets an empty chunk.
            for (qsizetype q = 0; q <= std::min(k, kMaxChunk); ++q) {
                const double start = score[(j - 1) * width + k - q];
                if (start <= kUnreachable)
                    continue;
                double s = _unlistedScore(q);
                if (known) {
                    const auto listed = known->constFind(word.mid(k - q, q));
                    if (listed != known->cend())
                        s = listed.value();
                }
                // Strictly greater: on a tie the shorter chunk, tried first, stays.
                if (start + s > best) {
                    best = start + s;
                    back[j * width + k] = q;
                }
            }
        }
    }
    if (score[n * width + length] <= kUnreachable)
        return std::nullopt;

    QStringList chunks(n);
    qsizetype k = length;
    // Goes from the last phone to the first. If the best split of "knee" over two phones is "kn"
    // and "ee", cell (2, 4) holds 2 and yields "ee", then cell (1, 2) holds 2 and yields "kn",
    // which leaves k at 0.
    for (qsizetype j = n; j >= 1; --j) {
        const qsizetype q = back[j * width + k];
        chunks[j - 1] = word.mid(k - q, q);
        k -= q;
    }
    return chunks;
}
