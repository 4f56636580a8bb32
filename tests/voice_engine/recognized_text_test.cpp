#include "runner/voice_engine/tolvin_asr.h"

#include <gtest/gtest.h>

namespace {

TEST(RecognizedText, DropsALeadingLanguageTag)
{
    const struct {
        QString raw;
        QString text;
    } cases[] = {
        {QStringLiteral("  language Chinese，你好。 "), QStringLiteral("你好")},
        // The letter run swallows Chinese characters too.
        {QStringLiteral("language Chinese你好"), QString()},
        {QStringLiteral("Language English: Hello."), QStringLiteral("Hello")},
        {QStringLiteral("languages"), QStringLiteral("languages")},
        {QStringLiteral("language"), QStringLiteral("language")},
        {QStringLiteral("你好。"), QStringLiteral("你好。")},
        {QStringLiteral("\n hello \t"), QStringLiteral("hello")},
        // A letter outside the basic plane is one letter, not two halves.
        {QStringLiteral("language 𠀀𠀁: 好"), QStringLiteral("好")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cleanRecognizedText(c.raw), c.text) << c.raw.toStdString();
}

} // namespace
