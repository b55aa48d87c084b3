// frameshot: runs the programme on the simulated PC from power-on, one
// frame per tick, and writes chosen presented frames as PNG files.
//
//   frameshot [--date 2026-12-20T12:34:56] --at SECONDS [--at ...] --out-dir DIR
//             [--keys "190.0:w:down,193.5:w:up"] [--scale N] [--qemu-levels]
//             [--dump-tables FILE]
//   frameshot [--date ...] [--keys ...] [--scale N] [--qemu-levels] --video-to SECONDS > frames.rgb
//
// Every file is written whole or not at all (host/output_file.h); a
// failed write, or standard output's, ends the run with one line and exit
// status 1.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "host/output_file.h"
#include "host/png_file.h"
#include "host/run_up.h"
#include "host/sim/harness.h"
#include "host/sim/key_script.h"
#include "hw/random.h"
#include "hw/timer.h"
#include "math/sine.h"
#include "tables/colour_ring.h"
#include "tables/random_points.h"

namespace {

// Keep this in step with the 1..16 spelled out in USAGE and in the --scale refusal, which do not
// take it from here.
constexpr int MAX_SCALE = 16;

// These defaults stand when --date is absent; parse_date either fills all six fields or ends the
// run.
struct DateTime {
    int year = sim::DEFAULT_YEAR;
    int month = sim::DEFAULT_MONTH;
    int day = sim::DEFAULT_DAY;
    int hour = sim::DEFAULT_HOUR;
    int minute = sim::DEFAULT_MINUTE;
    int second = sim::DEFAULT_SECOND;
};

// One picture asked for with --at. The time is the one asked for, not that of the frame captured,
// and taken stops later frames, which also satisfy t >= time, from writing the file again.
struct Shot {
    double time;
    std::string path;
    bool taken;
};

// Once parse_options returns, either video_to is at or above 0, or at or dump_tables holds
// something, but not both, so main's loop has work to do and a point at which it ends.
struct Options {
    DateTime date;
    std::vector<double> at;
    std::string out_dir;
    std::vector<sim::KeyEvent> keys;
    int scale = 1;
    bool qemu_levels = false;
    std::string dump_tables;
    double video_to = -1.0;  // below 0: no video
};

const char USAGE[] =
    "usage: frameshot [--date YYYY-MM-DDTHH:MM:SS] --at SECONDS [--at SECONDS ...]\n"
    "                 --out-dir DIR [--keys \"TIME:KEY:down|up,...\"] [--scale N]\n"
    "                 [--qemu-levels] [--dump-tables FILE]\n"
    "       frameshot [--date ...] [--keys ...] [--scale N] [--qemu-levels]\n"
    "                 --video-to SECONDS > FRAMES.rgb\n"
    "Runs the demo from power-on, one frame per tick, and writes the first presented\n"
    "frame at or after each --at time as DIR/frame_<seconds>.png (frame_45.00.png).\n"
    "  --date         CMOS date and time (default 2026-12-20T12:34:56)\n"
    "  --keys         key events in time order; KEY is w, a, s, d, up, down, left or right\n"
    "  --scale        enlarge each pixel N times (1..16, default 1)\n"
    "  --qemu-levels  widen 6-bit DAC levels as QEMU's screendumps do\n"
    "  --dump-tables  write sin_table, colour_ring, random_points, random_state to FILE\n"
    "  --video-to     instead of PNG files, write every presented frame from 0 s up to\n"
    "                 SECONDS to stdout as raw RGB, 3 bytes a pixel, (320 x 200) * scale;\n"
    "                 a progress line on stderr\n"
    "Times run to 3600 s at most. On a terminal a line shows how far the run is;\n"
    "Ctrl-C stops it. A file is written whole or not at all.\n";

// For a bad command line: the usage text follows the reason, and exit status 2 tells it from the
// status 1 of a failed output.
[[noreturn]] void fail(const std::string& message) {
    fprintf(stderr, "frameshot: %s\n%s", message.c_str(), USAGE);
    exit(2);
}

// An output that could not be written: one line, exit status 1.
[[noreturn]] void die(const std::string& message) {
    fprintf(stderr, "frameshot: %s\n", message.c_str());
    exit(1);
}

// Shared by --at and --video-to. Text that is not a number of seconds is refused first, then a
// time run_up_refusal turns down; an empty refusal means the time is accepted.
double parse_time(const std::string& flag, const char* value) {
    double seconds = 0;
    if (!sim::parse_seconds(value, &seconds)) {
        fail(flag + " wants a time in seconds, not \"" + value + "\"");
    }
    std::string refusal = run_up_refusal(flag, seconds);
    if (!refusal.empty()) fail(refusal);
    return seconds;
}

DateTime parse_date(const char* text) {
    DateTime d;
    char tail = 0;
    // The trailing %c catches leftovers: "2026-12-20T12:34:56" converts 6 fields, the same text
    // with an "x" after it converts 7, and a text cut short converts fewer, so exactly 6 is the
    // one good count.
    int fields = sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%c", &d.year, &d.month, &d.day, &d.hour,
                        &d.minute, &d.second, &tail);
    if (fields != 6) fail(std::string("--date wants YYYY-MM-DDTHH:MM:SS, not \"") + text + "\"");
    // The scan checks only the shape: month 13 or day 40 would still read as two-digit numbers.
    if (!sim::valid_date_time(d.year, d.month, d.day, d.hour, d.minute, d.second)) {
        fail(std::string("--date ") + text + " is not a valid date and time");
    }
    return d;
}

std::vector<sim::KeyEvent> parse_keys(const std::string& text) {
    std::vector<sim::KeyEvent> events;
    std::string error;
    if (!sim::parse_key_script(text, &events, &error)) fail(error);
    return events;
}

// A flag listed here also needs its own branch in parse_options; without one its value would be
// consumed and silently ignored.
bool takes_value(const std::string& flag) {
    static const char* const FLAGS[] = {"--date", "--at",    "--out-dir",
                                        "--keys", "--scale", "--dump-tables",
                                        "--video-to"};
    for (const char* known : FLAGS) {
        if (flag == known) return true;
    }
    return false;
}

// Reads from left to right and ends the run at the first bad argument. A repeated flag keeps its
// last value, except --at, which adds a time on each use. Combinations are checked only after the
// loop, so the order of the flags does not matter.
Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            fputs(USAGE, stdout);
            exit(0);
        }
        if (flag == "--qemu-levels") {
            options.qemu_levels = true;
            continue;
        }
        if (!takes_value(flag)) fail("unknown argument \"" + flag + "\"");
        if (i + 1 >= argc) fail(flag + " needs a value");
        const char* value = argv[++i];
        if (flag == "--date") {
            options.date = parse_date(value);
        } else if (flag == "--at") {
            options.at.push_back(parse_time(flag, value));
        } else if (flag == "--out-dir") {
            options.out_dir = value;
        } else if (flag == "--keys") {
            options.keys = parse_keys(value);
        } else if (flag == "--scale") {
            char* end = nullptr;
            long scale = strtol(value, &end, 10);
            // No digits leave end at value, and "2x" leaves it on the "x". A number too large for
            // long comes back as the largest or smallest long, which the range check refuses
            // before the narrowing to int.
            if (end == value || *end != '\0' || scale < 1 || scale > MAX_SCALE) {
                fail(std::string("--scale wants a whole number 1..16, not \"") + value + "\"");
            }
            options.scale = int(scale);
        } else if (flag == "--dump-tables") {
            options.dump_tables = value;
        } else if (flag == "--video-to") {
            options.video_to = parse_time(flag, value);
        }
    }
    // Video mode returns before the checks below, which concern the PNG and table outputs only.
    if (options.video_to >= 0.0) {
        // The frames go to stdout, where the other outputs print their names.
        if (!options.at.empty() || !options.dump_tables.empty()) {
            fail("--video-to goes without --at and --dump-tables");
        }
        return options;
    }
    if (options.at.empty() && options.dump_tables.empty()) {
        fail("nothing to do: give --at, --dump-tables or --video-to");
    }
    if (!options.at.empty() && options.out_dir.empty()) fail("--at needs --out-dir");
    return options;
}

// Repeats each source pixel in a scale by scale block by dividing the target position down. At
// scale 2, target pixel (5, 3) takes source pixel (2, 1): with rows of 320 pixels that is bytes
// 966 to 968 of the source, copied to 5775 to 5777 of the result.
std::vector<uint8_t> enlarge(const std::vector<uint8_t>& rgb, int scale) {
    int width = sim::DISPLAY_WIDTH * scale;
    std::vector<uint8_t> big(size_t(width) * sim::DISPLAY_HEIGHT * scale * 3);
    for (int y = 0; y < sim::DISPLAY_HEIGHT * scale; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* from = &rgb[(size_t(y / scale) * sim::DISPLAY_WIDTH + x / scale) * 3];
            memcpy(&big[(size_t(y) * width + x) * 3], from, 3);
        }
    }
    return big;
}

// The presented frame as the options want to see it.
std::vector<uint8_t> picture(const Options& options) {
    std::vector<uint8_t> rgb = sim::screen_rgb(options.qemu_levels ? sim::Widening::QEMU
                                                                   : sim::Widening::REPEAT_TOP_BITS);
    // At scale 1 the picture is already the right size, so the copy is skipped.
    if (options.scale > 1) rgb = enlarge(rgb, options.scale);
    return rgb;
}

// A PNG that cannot be written ends the run through die, so a path reaches standard output only
// after its file has been written.
void write_shot(const Shot& shot, const Options& options) {
    // Static, so the display mode is checked at the first shot of a run only. A mismatch is just a
    // warning, and it goes to stderr to keep the list of paths on stdout unmixed.
    static bool checked_mode = false;
    if (!checked_mode) {
        checked_mode = true;
        std::string mismatch = sim::mode_13h_mismatch();
        if (!mismatch.empty()) {
            fprintf(stderr, "frameshot: warning: the display is not in mode 13h: %s\n",
                    mismatch.c_str());
        }
    }
    std::vector<uint8_t> rgb = picture(options);
    std::string error = write_png_rgb(shot.path, rgb.data(), sim::DISPLAY_WIDTH * options.scale,
                                      sim::DISPLAY_HEIGHT * options.scale);
    if (!error.empty()) die(error);
    printf("%s\n", shot.path.c_str());
}

constexpr int PROGRESS_EVERY = 60;  // frames between progress lines: a programme second

// One frame of the video: returns false once the frame time has passed the end.
bool write_video_frame(double t, int frame, const Options& options) {
    // The end is exclusive: the frame that reaches video_to has been run but is not written. The
    // closing line shows the full time on both sides and ends the line that the "\r" kept
    // rewriting.
    if (t >= options.video_to) {
        fprintf(stderr, "\rrendering %.1f / %.1f s\n", options.video_to, options.video_to);
        return false;
    }
    std::vector<uint8_t> rgb = picture(options);
    if (fwrite(rgb.data(), 1, rgb.size(), stdout) != rgb.size()) {
        // The progress line has no newline yet; this keeps the error message off it.
        fprintf(stderr, "\n");
        die(std::string("writing the video to standard output: ") + strerror(errno));
    }
    // Frames 0, 60, 120 and so on update the line, which is enough to follow the run without a
    // print for each frame.
    if (frame % PROGRESS_EVERY == 0) {
        fprintf(stderr, "\rrendering %.1f / %.1f s", t, options.video_to);
    }
    return true;
}

// Copies the bytes because reading a float through a uint32_t pointer would break the language's
// aliasing rules. 1.0f gives 3f800000.
uint32_t float_bits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

void write_float_line(FILE* file, const char* name, const float* values, int count) {
    fputs(name, file);
    for (int i = 0; i < count; ++i) fprintf(file, " %08x", float_bits(values[i]));
    fputc('\n', file);
}

// The tables as the image holds them in memory: floats by their bit
// patterns, so that a comparison is exact.
void write_tables(const std::string& path, uint32_t state_after_start_up) {
    // The prints below go unchecked one by one: a failed write leaves the stream's error flag set,
    // and commit_output looks at that flag before it renames the file into place.
    OutputFile out;
    std::string error = open_output(path, &out);
    if (!error.empty()) die(error);
    FILE* file = out.file;
    write_float_line(file, "sin_table", sin_table, SIN_TABLE_SIZE);
    fputs("colour_ring", file);
    for (uint8_t colour : colour_ring) fprintf(file, " %02x", colour);
    fputc('\n', file);
    write_float_line(file, "random_points", random_points, 8);
    // Two moments of the same generator: the parameter was saved before the first frame, while the
    // global read on the next line has been through that frame. Calling this after a later frame
    // would change the second value.
    fprintf(file, "random_state %08x\n", state_after_start_up);
    fprintf(file, "random_state_after_first_frame %08x\n", random_state);
    error = commit_output(&out);
    if (!error.empty()) die(error);
    printf("%s\n", path.c_str());
}

std::vector<Shot> plan_shots(const Options& options) {
    std::vector<Shot> shots;
    for (double time : options.at) {
        char name[64];
        // Named after the time asked for, to two decimals, so the name is known before the run:
        // --at 45 gives frame_45.00.png even if the frame captured is slightly later.
        snprintf(name, sizeof name, "frame_%.2f.png", time);
        shots.push_back({time, (std::filesystem::path(options.out_dir) / name).string(), false});
    }
    return shots;
}

// How far the run goes: the last --at, or the video's end.
double run_target(const Options& options) {
    // Starts at -1 when there is no video, so any --at time replaces it; with --dump-tables alone
    // the result stays -1. Times 12, 45 and 30 give 45.
    double target = options.video_to;
    for (double time : options.at) target = time > target ? time : target;
    return target;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse_options(argc, argv);
    std::vector<Shot> shots = plan_shots(options);
    // Done before the run, so that a directory that cannot be made is reported at once and not
    // after minutes of frames. One that already exists is no error.
    if (!options.out_dir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.out_dir, error);
        if (error) die(options.out_dir + ": " + error.message());
    }
    catch_stop_signals();
    // The video has a progress line of its own.
    RunUpProgress progress =
        start_progress(stderr, "frameshot: ", options.video_to >= 0.0 ? 0.0 : run_target(options));

    // The date goes in after power-on and before the programme starts, the order the player uses
    // too; a matching order is part of what keeps the pictures of the two tools alike.
    sim::power_on();
    const DateTime& d = options.date;
    sim::set_cmos_date_time(d.year, d.month, d.day, d.hour, d.minute, d.second);
    sim::start_programme();
    // Must be read here, before the first frame, since write_tables runs only after that frame and
    // then finds the later state in the global.
    uint32_t state_after_start_up = random_state;

    size_t next_key = 0;
    size_t shots_left = shots.size();
    bool tables_left = !options.dump_tables.empty();
    bool video_left = options.video_to >= 0.0;
    int frames_run = 0;
    // Each pass runs one frame, then serves whichever outputs are still waiting; the run ends once
    // none is left.
    while (shots_left > 0 || tables_left || video_left) {
        // The frame's own time: draw_frame reads the same clock once.
        double t = clock_seconds;
        // Looked at once per pass, before the frame, so a stop falls between frames and not
        // between a frame and its outputs.
        if (stop_signal() != 0) {
            end_progress(&progress);
            // The video's progress line ends here.
            if (options.video_to >= 0.0) fputc('\n', stderr);
            fprintf(stderr, "frameshot: stopped at %.2f s\n", t);
            // The shell's convention for a run ended by a signal: Ctrl-C is signal 2 and gives
            // 130.
            return 128 + stop_signal();
        }
        if (options.video_to < 0.0) show_progress(&progress, t);
        // Keys go in before the frame runs, so an event due at t can already affect the frame of
        // time t. next_key carries the position in the list from one pass to the next.
        sim::send_due_keys(options.keys, &next_key, t);
        sim::run_frame();
        if (video_left) video_left = write_video_frame(t, frames_run, options);
        ++frames_run;
        if (tables_left) {
            write_tables(options.dump_tables, state_after_start_up);
            tables_left = false;
        }
        // The whole list is scanned because --at times may come in any order and one frame can
        // serve several: with frames at 1.995 and 2.012, --at 2 and --at 2.01 both get the second.
        for (Shot& shot : shots) {
            if (!shot.taken && t >= shot.time) {
                // Ended first, so that the path printed on stdout does not land on the progress
                // line when both show on one terminal.
                end_progress(&progress);
                write_shot(shot, options);
                shot.taken = true;
                --shots_left;
            }
        }
    }
    end_progress(&progress);
    // The printed paths are buffered and their prints unchecked, so a full disk or closed pipe may
    // show only at this last flush; without it the run would report success.
    std::string error = finish_standard_output();
    if (!error.empty()) die(error);
    return 0;
}
