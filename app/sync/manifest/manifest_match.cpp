/*
 * Compares a stored row with the asker's summary in two steps: sameVersion settles the equal case
 * on the bytes alone, and order makes QStrings for RowVersions to decide the rest.
 */
#include "app/sync/manifest/manifest_match.h"

#include "app/sync/exchange/row_versions.h"

namespace ManifestMatch {

namespace {

// 15 digits stay below Hlc::maxPart (2^53 - 1, 16 digits).
constexpr size_t maxPlainDigits = 15;

std::string_view _view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

QString _text(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The length of the run of digits that text starts with.
size_t _digits(std::string_view text)
{
    size_t count = 0;
    while (count < text.size() && text[count] >= '0' && text[count] <= '9')
        ++count;
    return count;
}

} // namespace

bool isPlainClock(std::string_view text)
{
    // For "12-3-dev" the first pass takes "12-", the second "3-", and "dev" is left for the check
    // after the loop.
    for (int part = 0; part < 2; ++part) {
        const size_t digits = _digits(text);
        if (digits == 0 || digits > maxPlainDigits || digits == text.size() || text[digits] != '-')
            return false;
        text.remove_prefix(digits + 1);
    }
    return text.find('-') == std::string_view::npos;
}

bool sameVersion(const RowFingerprints::SummaryView &row, const ReceivedSummary &theirs, bool byTime)
{
    // A summary without a fingerprint passes here and is judged by its clock or time alone.
    if (theirs.h && _view(*theirs.h) != row.h)
        return false;
    if (byTime)
        return row.updatedAt == theirs.updatedAt;
    // Equal texts of another shape give false, which leaves the verdict to order().
    return _view(theirs.hlc) == row.hlc && isPlainClock(row.hlc);
}

int order(const RowFingerprints::SummaryView &row, const ReceivedSummary &theirs, bool byTime)
{
    const QString h = _text(row.h);
    const std::optional<QString> theirH = theirs.h ? std::optional<QString>(QString::fromUtf8(*theirs.h)) : std::nullopt;
    if (byTime)
        return RowVersions::compareAnnotationVersions(row.updatedAt, h, theirs.updatedAt, theirH);
    return RowVersions::compareVersions(_text(row.hlc), h, QString::fromUtf8(theirs.hlc), theirH);
}

} // namespace ManifestMatch
