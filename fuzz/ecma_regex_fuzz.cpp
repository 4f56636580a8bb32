// An ECMAScript pattern compiled and run. Input: the pattern, "@@", then the
// subject; the pattern's first byte chooses the options.
#include "app/common/ecma_regex.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = FuzzInput::parts(data, size, 2);
    EcmaRegex::Options options;
    if (!parts[0].isEmpty()) {
        if (parts[0].front() & 1)
            options |= EcmaRegex::Option::CaseInsensitive;
        if (parts[0].front() & 2)
            options |= EcmaRegex::Option::Multiline;
    }
    const EcmaRegex re(QString::fromUtf8(parts[0]), options);
    if (!re.isValid())
        return 0;
    const QString subject = QString::fromUtf8(parts[1]);
    re.match(subject);
    re.matchAt(subject, subject.size() / 2);
    for (const QRegularExpressionMatch &match : re.globalMatch(subject))
        FUZZ_CHECK(match.capturedEnd(0) <= subject.size());
    re.replaceAll(subject, [](const QRegularExpressionMatch &match) { return match.captured(0); });
    return 0;
}
