// Every frame the programme presents, from power-on to 206 s with a fixed
// key script through scenes 5 and 8, against the hashes kept in
// tests/reference/programme_frames.txt: one changed pixel or palette entry
// in any frame fails, naming the first frame that differs. Every host
// build (native, i386 x87, i386 SSE2) must reproduce the same file. After
// a deliberate change of the picture, regenerate it with
//   REGENERATE_REFERENCES=1 build/tests_native --gtest_filter='ProgrammeFrames.*'
// and look at the changed frames (build/frame_hashes_native prints the same
// run with more columns) before keeping it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "host/sim/frame_hash.h"
#include "host/sim/harness.h"
#include "host/sim/key_script.h"
#include "host/sim/processors.h"
#include "hw/timer.h"
#include "tests/programme/programme_run.h"
#include "tests/unit/reference_files.h"

namespace {

constexpr double END_SECONDS = 206.0;  // the run ends with the first frame at or after it
constexpr int SCENES = 9;

// Scene 5 (from 120 s): pan left and up, zoom in, turn right, pan right
// and down at once, zoom out, turn left; Up held across the switch to scene
// 6, which ignores it. Scene 8: W held in the intro, which ignores it; in
// play (from 190 s) walk ahead into box 1, turn, walk back and left, look
// down to the pitch limit and up again, walk right, turn, walk ahead.
const char KEY_SCRIPT[] =
    "121.0:a:down,121.25:a:up,122.0:w:down,122.1:w:up,123.0:up:down,123.5:up:up,"
    "124.0:right:down,124.5:right:up,125.0:d:down,125.0:s:down,125.3:d:up,125.3:s:up,"
    "126.0:down:down,126.3:down:up,127.0:left:down,127.2:left:up,149.8:up:down,150.3:up:up,"
    "185.0:w:down,186.0:w:up,"
    "190.2:w:down,192.5:w:up,193.0:left:down,193.3:left:up,194.0:a:down,194.0:s:down,"
    "195.5:a:up,195.5:s:up,196.0:down:down,197.0:down:up,198.0:up:down,198.8:up:up,"
    "199.0:d:down,201.0:d:up,201.5:right:down,202.0:right:up,202.5:w:down,205.5:w:up";

struct Frame {
    double t;  // clock_seconds as the frame read it
    int scene;  // the scene that drew it (the frame of a switch is the old scene's)
    uint64_t hash;
    // The palette and the picture go out together: nothing reaches the DAC
    // while the frame is drawn, and the tick leaves the picture on screen.
    bool dac_written_while_drawing;
    bool picture_shown_by_its_tick;
};

// The header names the run; a reference made with other keys or another
// span is refused as a whole instead of failing at its first keyed frame.
std::string header() {
    char span[160];
    std::snprintf(span, sizeof span,
                  "# from power-on (CMOS 2026-12-20 12:34:56), one frame per tick, to the first frame at\n"
                  "# or after %.1f s, with the keys\n",
                  END_SECONDS);
    return std::string(
               "# The programme's presented frames on the simulated PC, one line per frame from\n"
               "# frame 0: the hash of video memory, the DAC and the pixel mask after the frame's\n"
               "# tick (host/sim/frame_hash.h). The run goes\n") +
           span + "# " + KEY_SCRIPT + "\n" +
           "# Made by tests/programme/programme_frames_test.cpp; regenerate with\n"
           "#   REGENERATE_REFERENCES=1 build/tests_native --gtest_filter='ProgrammeFrames.*'\n";
}

std::vector<Frame> run_programme() {
    std::vector<sim::KeyEvent> keys;
    std::string error;
    if (!sim::parse_key_script(KEY_SCRIPT, &keys, &error)) {
        ADD_FAILURE() << error;
        return {};
    }
    start_programme_on_test_date();
    std::vector<Frame> frames;
    size_t next_key = 0;
    for (;;) {
        double t = clock_seconds;
        int scene = scene_index;
        sim::send_due_keys(keys, &next_key, t);
        const size_t mark = sim::port_writes().size();
        draw_frame();
        const bool early_palette = dac_loads_since(mark) != 0;
        sim::run_tick();
        const bool shown = std::memcmp(sim::video_bytes(), back_buffer, SCREEN_PIXELS) == 0;
        frames.push_back({t, scene, sim::presented_frame_hash(), early_palette, shown});
        if (t >= END_SECONDS) return frames;
    }
}

bool write_reference(const std::string& path, const std::vector<Frame>& frames) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    bool ok = std::fputs(header().c_str(), f) >= 0;
    for (const Frame& frame : frames) ok = ok && std::fprintf(f, "%016" PRIx64 "\n", frame.hash) == 17;
    return std::fclose(f) == 0 && ok;
}

// The reference's header and its hashes; false if it cannot be read.
bool read_reference(const std::string& path, std::string* head, std::vector<uint64_t>* hashes) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char line[4096];
    bool ok = true;
    while (ok && std::fgets(line, sizeof line, f)) {
        if (line[0] == '#') {
            *head += line;
            continue;
        }
        char* end = nullptr;
        hashes->push_back(std::strtoull(line, &end, 16));
        ok = end == line + 16 && *end == '\n';
    }
    std::fclose(f);
    return ok;
}

// The scenes that bring a palette (the ring field's first frame and its
// reloads, the noise and column, the cube, the static, the playground)
// name it with their frame; the tick loads it as it shows the picture. A
// palette written while a frame is drawn would show the previous picture
// under it for up to a tick, which the hashes, taken after the tick,
// cannot see.
void expect_each_palette_with_its_picture(const std::vector<Frame>& frames) {
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_FALSE(frames[i].dac_written_while_drawing)
            << "frame " << i << " (scene " << frames[i].scene << ", t = " << frames[i].t
            << " s) wrote the DAC while the previous picture was on screen";
        ASSERT_TRUE(frames[i].picture_shown_by_its_tick) << "frame " << i;
    }
}

// The run's frames against the reference; the first that differs named.
void expect_reference_frames(const std::vector<Frame>& frames, const char* run_name) {
    const std::string path = reference_path("programme_frames.txt");
    std::string head;
    std::vector<uint64_t> expected;
    ASSERT_TRUE(read_reference(path, &head, &expected)) << "cannot read " << path;
    ASSERT_EQ(head, header()) << path << " was made for another run: regenerate it";
    EXPECT_EQ(frames.size(), expected.size()) << "frames up to " << END_SECONDS << " s";

    int differing[SCENES] = {}, drawn[SCENES] = {};
    int first = -1;
    for (size_t i = 0; i < frames.size() && i < expected.size(); ++i) {
        const int scene = frames[i].scene;
        ++drawn[scene];
        if (frames[i].hash == expected[i]) continue;
        ++differing[scene];
        if (first < 0) first = int(i);
    }
    if (first < 0) return;
    std::string by_scene;
    for (int s = 0; s < SCENES; ++s) {
        if (differing[s] == 0) continue;
        by_scene += "\n  scene " + std::to_string(s) + ": " + std::to_string(differing[s]) + " of " +
                    std::to_string(drawn[s]) + " frames";
    }
    // Named after the test binary and the run: the runs go side by side.
    const std::string actual = std::string("programme_frames.actual.") + program_invocation_short_name + run_name + ".txt";
    write_reference(actual, frames);
    char where[80];
    std::snprintf(where, sizeof where, "frame %d (scene %d, t = %.3f s)", first, frames[first].scene,
                  frames[first].t);
    ADD_FAILURE() << where << " is the first that differs from " << path << "; differing frames:" << by_scene
                  << "\nthis run's hashes are in " << actual;
}

// One run of the programme for both checks: it is the slowest test here.
TEST(ProgrammeFrames, EveryPresentedFrameMatchesTheReference) {
    const std::vector<Frame> frames = run_programme();
    ASSERT_FALSE(frames.empty());
    expect_each_palette_with_its_picture(frames);
    if (regenerating_references()) {
        const std::string path = reference_path("programme_frames.txt");
        ASSERT_TRUE(write_reference(path, frames)) << path;
        std::printf("wrote %s: %zu frames\n", path.c_str(), frames.size());
        return;
    }
    expect_reference_frames(frames, "");
}

// The same frames whatever the count of processors sharing the work, and
// whichever takes which piece: threads, or one thread taking every piece
// in a scrambled order. Each run costs as much as the one above, so each
// build runs a few: the x87 builds, where a value kept in a register
// instead of memory would show, an odd count and a scrambled one.
struct ProcessorCase {
    const char* name;
    int32_t processors;
    sim::Sharing sharing;
    bool in_every_build;  // else in the native build only
};

const ProcessorCase PROCESSOR_CASES[] = {
    {"TwoThreads", 2, sim::Sharing::THREADS, false},
    {"ThreeThreads", 3, sim::Sharing::THREADS, true},
    {"FourScrambledOnOneThread", 4, sim::Sharing::ONE_THREAD, true},
    {"EightThreads", 8, sim::Sharing::THREADS, false},
};

std::vector<ProcessorCase> cases_of_this_build() {
    std::vector<ProcessorCase> cases;
    for (const ProcessorCase& c : PROCESSOR_CASES) {
        if (c.in_every_build || NATIVE_BUILD) cases.push_back(c);
    }
    return cases;
}

class ProgrammeFramesOnProcessors : public ::testing::TestWithParam<ProcessorCase> {
  protected:
    // The count is the machine's, kept across power-on: the tests after
    // this one find a machine of one processor again.
    void TearDown() override { sim::set_processors(1, sim::Sharing::THREADS); }
};

TEST_P(ProgrammeFramesOnProcessors, MatchTheReference) {
    const ProcessorCase& c = GetParam();
    sim::set_processors(c.processors, c.sharing);
    const std::vector<Frame> frames = run_programme();
    ASSERT_FALSE(frames.empty());
    // Threads an earlier, larger machine of the same process started stay
    // out of the work (parked); at least this machine's others run.
    if (c.sharing == sim::Sharing::THREADS) {
        EXPECT_GE(sim::processor_threads_started(), c.processors - 1);
    }
    expect_each_palette_with_its_picture(frames);
    expect_reference_frames(frames, (std::string(".") + c.name).c_str());
}

INSTANTIATE_TEST_SUITE_P(Counts, ProgrammeFramesOnProcessors, ::testing::ValuesIn(cases_of_this_build()),
                         [](const ::testing::TestParamInfo<ProcessorCase>& info) { return std::string(info.param.name); });

}  // namespace
