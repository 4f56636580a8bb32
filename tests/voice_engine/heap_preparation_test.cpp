#include "runner/voice_engine/heap_preparation.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

namespace {

long minorFaultsOfThisThread()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

} // namespace

// The prepared space stays at the heap's top, and small pieces carved from
// it afterwards find their pages already backed: 4 MiB of them would
// otherwise take about a thousand faults.
TEST(HeapPreparation, SmallPiecesAfterwardsTakeNoFaults)
{
    constexpr size_t kBytes = size_t(8) << 20;
    constexpr int kPieces = 2048;
    constexpr size_t kPieceBytes = 2048;
    ASSERT_TRUE(prepareHeap(kBytes));
    EXPECT_GE(mallinfo2().keepcost, kBytes / 2);

    std::vector<char *> pieces;
    pieces.reserve(kPieces);
    const long before = minorFaultsOfThisThread();
    for (int i = 0; i < kPieces; ++i) {
        pieces.push_back(static_cast<char *>(std::malloc(kPieceBytes)));
        std::memset(pieces.back(), 1, kPieceBytes);
    }
    const long faults = minorFaultsOfThisThread() - before;
    for (char *piece : pieces)
        std::free(piece);
    EXPECT_LT(faults, 64);
}
