/*
 * Checks the path from float samples to a WAV file on disk: conversion to 16 bits, peak limiting,
 * the byte layout and the choice of a free file name. The file test compares what was written with
 * wavBytes(), whose layout is pinned separately against literal bytes, so a layout change shows up
 * there first.
 */
#include "runner/voice_engine/wav_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The scale is 32767 and the fraction is dropped towards zero: 0.5 gives 16383.5 and becomes
// 16383, and -0.5 becomes -16383. Input beyond ±1, infinities included, is clamped to ±32767, and
// NaN becomes silence.
TEST(WavWriter, ConvertsSamplesToSixteenBits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float in;
        int16_t out;
    } cases[] = {
        {1.0f, 32767},
        {-1.0f, -32767},
        {0.5f, 16383},
        {-0.5f, -16383},
        {0.0f, 0},
        {1.5f, 32767},
        {-1.5f, -32767},
        {-1.0001f, -32767},
        {nan, 0},
        {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32767},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toPcm16(c.in), c.out) << c.in;
}

TEST(WavWriter, LimitsOnlyPeaksAboveNinetyNineHundredths)
{
    std::vector<float> quiet{0.5f, -0.25f, 0.0f};
    limitPeak(quiet);
    EXPECT_EQ(quiet, (std::vector<float>{0.5f, -0.25f, 0.0f}));

    // Peak 2.0 (here negative, beside a NaN that must not count) is scaled by 0.495.
    std::vector<float> loud{1.0f, -2.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()};
    // The factor is 0.99 / 2.0 = 0.495, taken from the largest magnitude and applied to every
    // sample, so the proportions between samples stay the same.
    limitPeak(loud);
    EXPECT_FLOAT_EQ(loud[0], 0.495f);
    EXPECT_FLOAT_EQ(loud[1], -0.99f);
    EXPECT_FLOAT_EQ(loud[2], 0.2475f);
    // NaN never equals itself, so it needs isnan instead of a comparison.
    EXPECT_TRUE(std::isnan(loud[3]));
}

TEST(WavWriter, WritesTheFortyFourByteHeaderThenTheSamples)
{
    // Numbers are little-endian: c05d0000 is 0x5dc0, or 24000 samples a second, and 48000 is that
    // times two bytes per sample. The last sample, -8191, is 0xe001 and so is stored as 01 e0.
    const QByteArray expected = QByteArray::fromHex("52494646"
                                                    "28000000" // 36 + 4 data bytes
                                                    "57415645"
                                                    "666d7420"
                                                    "10000000"
                                                    "0100"
                                                    "0100"
                                                    "c05d0000" // 24000
                                                    "80bb0000" // 48000
                                                    "0200"
                                                    "1000"
                                                    "64617461"
                                                    "04000000"
                                                    "ff3f"   // 0.5 -> 16383
                                                    "01e0"); // -0.25 -> -8191
    EXPECT_EQ(wavBytes({0.5f, -0.25f}).toHex(), expected.toHex());
    // No samples still gives a complete header with no data after it.
    EXPECT_EQ(wavBytes({}).size(), 44);
}

// Two files written under the same stem (two syntheses in one millisecond)
// get two paths, each with its own audio; a file already at a name is never
// replaced.
TEST(WavWriter, NeverReplacesAFileThatIsAlreadyThere)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Occupies the first numbered name, so the writer has to step over it.
    QFile planted(folder.filePath(QStringLiteral("tts_7_1.wav")));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("still playing");
    planted.close();

    const std::vector<std::vector<float>> waves = {{0.5f}, {-0.5f, 0.25f}, {0.0f}};
    QStringList paths;
    for (const std::vector<float> &wave : waves) {
        QString error;
        paths << writeNewWavFile(folder.path(), QStringLiteral("tts_7"), wave, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    // The first wave gets the plain stem. The second finds that taken, and _1 as well, and lands
    // on _2; the third moves on to _3.
    EXPECT_EQ(paths,
              (QStringList{folder.filePath(QStringLiteral("tts_7.wav")), folder.filePath(QStringLiteral("tts_7_2.wav")),
                           folder.filePath(QStringLiteral("tts_7_3.wav"))}));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QFile file(paths[i]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), wavBytes(waves[size_t(i)])) << i;
    }
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
    EXPECT_EQ(planted.readAll(), QByteArray("still playing"));
    // No temporary file is left beside them.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 4);
}

} // namespace
