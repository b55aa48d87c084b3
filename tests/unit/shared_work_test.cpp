// The work-sharing primitive: how a job is cut, and that every row is done
// once whoever takes it: threads, one thread taking the pieces scrambled,
// more processors than rows, one processor; and the ordered follow-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "host/sim/processors.h"
#include "hw/processors.h"
#include "hw/shared_work.h"

namespace {

struct CountCase {
    int32_t count, processors, pieces_per_processor, pieces;
};

TEST(SharedWork, PieceCounts) {
    const CountCase cases[] = {
        {0, 4, 8, 0},        // nothing to do
        {1, 4, 8, 1},        // one row
        {200, 1, 8, 1},      // one processor: the plain loop
        {3, 8, 8, 3},        // more processors than rows: a row each
        {200, 4, 8, 32},     // eight each
        {200, 4, 200, 200},  // a row each
        {200, 64, 8, 200},   // never more pieces than rows
        {5000, 64, 8, MOST_PIECES},
        {MOST_ROWS + 1, 4, 8, 1},  // too long to cut
        {200, 4, 0, 4},      // at least one each
    };
    for (const CountCase& c : cases) {
        EXPECT_EQ(piece_count(c.count, c.processors, c.pieces_per_processor), c.pieces)
            << c.count << " rows, " << c.processors << " processors";
    }
}

TEST(SharedWork, PiecesCoverTheRowsOnceInOrder) {
    const int32_t counts[] = {1, 3, 7, 200, 320, 384};
    for (int32_t count : counts) {
        for (int32_t pieces = 1; pieces <= std::min(count, MOST_PIECES); ++pieces) {
            int32_t next = 0;
            for (int32_t i = 0; i < pieces; ++i) {
                const RowPiece p = row_piece(count, pieces, i);
                ASSERT_EQ(p.first, next) << count << " rows in " << pieces;
                ASSERT_GT(p.end, p.first) << "an empty piece: " << count << " rows in " << pieces;
                next = p.end;
            }
            ASSERT_EQ(next, count);
        }
    }
}

// The order the rows were done in, and how often each.
struct RowLog {
    std::vector<std::atomic<int>> times;
    std::vector<int32_t> firsts;  // the first rows of the pieces, as this thread did them
    std::atomic<int> on_other_threads{0};
    explicit RowLog(int32_t count) : times(size_t(count)) {}
};

struct SharingCase {
    const char* name;
    int32_t processors;
    sim::Sharing sharing;
    int32_t count;
};

const SharingCase SHARING_CASES[] = {
    {"OneProcessor", 1, sim::Sharing::THREADS, 200},
    {"FourThreads", 4, sim::Sharing::THREADS, 200},
    {"EightThreadsThreeRows", 8, sim::Sharing::THREADS, 3},
    {"ThreeThreadsOneRow", 3, sim::Sharing::THREADS, 1},
    {"FiveScrambledOnOneThread", 5, sim::Sharing::ONE_THREAD, 200},
};

class SharedWorkOn : public ::testing::TestWithParam<SharingCase> {
  protected:
    void SetUp() override {
        sim::set_processors(GetParam().processors, GetParam().sharing);
        start_other_processors();
    }
    void TearDown() override { sim::set_processors(1, sim::Sharing::THREADS); }
};

TEST_P(SharedWorkOn, EveryRowOnce) {
    const SharingCase& c = GetParam();
    RowLog log(c.count);
    const std::thread::id me = std::this_thread::get_id();
    share_rows(c.count, [&](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) log.times[size_t(y)] += 1;
        if (std::this_thread::get_id() == me) {
            log.firsts.push_back(first);
        } else {
            log.on_other_threads += 1;
        }
    });
    for (int32_t y = 0; y < c.count; ++y) EXPECT_EQ(log.times[size_t(y)], 1) << "row " << y;
    if (c.processors == 1) {
        EXPECT_EQ(log.firsts, std::vector<int32_t>{0});
    }
    if (c.sharing == sim::Sharing::ONE_THREAD) {
        // Every piece here, and not in the order of the rows.
        EXPECT_EQ(log.on_other_threads, 0);
        EXPECT_EQ(int32_t(log.firsts.size()), piece_count(c.count, c.processors, PIECES_PER_PROCESSOR));
        EXPECT_FALSE(std::is_sorted(log.firsts.begin(), log.firsts.end()));
    }
}

TEST_P(SharedWorkOn, NothingForNoRows) {
    int calls = 0;
    share_rows(0, [&](int32_t, int32_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST_P(SharedWorkOn, AJobInsideAJobRunsWhole) {
    const SharingCase& c = GetParam();
    std::atomic<int> inner_rows{0}, inner_calls{0};
    share_rows(c.count, [&](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            share_rows(10, [&](int32_t a, int32_t b) {
                inner_rows += b - a;
                inner_calls += 1;
            });
        }
    });
    EXPECT_EQ(inner_rows, 10 * c.count);
    // Inside a job that was shared, one whole piece for each outer row; a
    // job that ran as one piece shares its inner jobs as usual.
    const bool outer_shared = piece_count(c.count, c.processors, PIECES_PER_PROCESSOR) > 1;
    const int32_t inner_pieces = outer_shared ? 1 : piece_count(10, c.processors, PIECES_PER_PROCESSOR);
    EXPECT_EQ(inner_calls, c.count * inner_pieces);
}

TEST_P(SharedWorkOn, TheOrderedPartFollowsInOrder) {
    const SharingCase& c = GetParam();
    std::vector<std::atomic<int>> shared_done(size_t(c.count));
    std::vector<int32_t> ordered;
    bool shared_first = true;
    const std::thread::id me = std::this_thread::get_id();
    bool ordered_here = true;
    share_rows_in_order(
        c.count,
        [&](int32_t first, int32_t end) {
            for (int32_t y = first; y < end; ++y) shared_done[size_t(y)] += 1;
        },
        [&](int32_t first, int32_t end) {
            if (std::this_thread::get_id() != me) ordered_here = false;
            for (int32_t y = first; y < end; ++y) {
                if (shared_done[size_t(y)] != 1) shared_first = false;
                ordered.push_back(y);
            }
        });
    EXPECT_TRUE(ordered_here);
    EXPECT_TRUE(shared_first) << "a row's ordered part ran before its shared part";
    ASSERT_EQ(int32_t(ordered.size()), c.count);
    for (int32_t y = 0; y < c.count; ++y) EXPECT_EQ(ordered[size_t(y)], y);
}

// Many jobs one after another: no piece of one is ever taken for the next.
TEST_P(SharedWorkOn, JobAfterJob) {
    const SharingCase& c = GetParam();
    std::vector<std::atomic<int>> sums(size_t(c.count));
    for (int job = 1; job <= 300; ++job) {
        share_rows(c.count, [&](int32_t first, int32_t end) {
            for (int32_t y = first; y < end; ++y) sums[size_t(y)] += job;
        });
    }
    for (int32_t y = 0; y < c.count; ++y) ASSERT_EQ(sums[size_t(y)], 300 * 301 / 2) << "row " << y;
}

// A wavefront: each cell takes the cell left of it and cells of the row
// above up to three columns right, the rows as share_rows_in_sequence
// hands them out, each waiting on the marks of the row above. The result
// must be the plain loop's, and no row may start before the row above.
TEST_P(SharedWorkOn, AWavefrontGivesThePlainLoopsCells) {
    constexpr int32_t ROWS = 60, COLUMNS = 40, AHEAD = 3, STRETCH = 8;
    auto cell = [](const std::vector<uint32_t>& g, int32_t y, int32_t x) {
        const uint32_t above = y > 0 ? g[size_t((y - 1) * COLUMNS + std::min(x + AHEAD, COLUMNS - 1))] : 7;
        const uint32_t left = x > 0 ? g[size_t(y * COLUMNS + x - 1)] : uint32_t(y);
        return above * 31 + left + 1;
    };
    std::vector<uint32_t> plain(ROWS * COLUMNS), shared(ROWS * COLUMNS);
    for (int32_t y = 0; y < ROWS; ++y) {
        for (int32_t x = 0; x < COLUMNS; ++x) plain[size_t(y * COLUMNS + x)] = cell(plain, y, x);
    }
    std::vector<int32_t> marks(ROWS, 0);
    std::vector<int32_t> firsts;
    std::atomic<int> pieces{0};
    share_rows_in_sequence(ROWS, [&](int32_t first, int32_t end) {
        pieces += 1;
        for (int32_t y = first; y < end; ++y) {
            for (int32_t x0 = 0; x0 < COLUMNS; x0 += STRETCH) {
                const int32_t x1 = std::min(x0 + STRETCH, COLUMNS);
                if (y > 0) wait_for_progress(&marks[size_t(y - 1)], std::min(x1 + AHEAD, COLUMNS));
                for (int32_t x = x0; x < x1; ++x) shared[size_t(y * COLUMNS + x)] = cell(shared, y, x);
                mark_progress(&marks[size_t(y)], x1);
            }
        }
    });
    EXPECT_EQ(shared, plain);
    EXPECT_EQ(pieces, piece_count(ROWS, GetParam().processors, MOST_PIECES));
}

INSTANTIATE_TEST_SUITE_P(Processors, SharedWorkOn, ::testing::ValuesIn(SHARING_CASES),
                         [](const ::testing::TestParamInfo<SharingCase>& info) { return std::string(info.param.name); });

}  // namespace
