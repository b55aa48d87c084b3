// player: the programme on the simulated PC in a desktop window, its 60 Hz
// tick driven by the real clock. Frames run as in the frame-shot tool
// (draw_frame, then one tick), so for the same times, date and keys the
// window shows the same pixels.

#include <stdio.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "demo/sequencer.h"
#include "host/player/clock.h"
#include "host/player/keys.h"
#include "host/player/options.h"
#include "host/player/pacer.h"
#include "host/player/window.h"
#include "host/run_up.h"
#include "host/sim/harness.h"
#include "hw/timer.h"

namespace {

struct Player {
    PlayerWindow window;
    Pacer pacer;
    bool running = true;
    bool paused = false;
    bool step = false;       // paused: run one frame
    bool redraw = true;      // the window needs the picture again
    float shown_time = 0.0f; // the frame time of the picture on show
};

// One frame as the harness runs it; the frame's own time is the clock
// draw_frame reads.
void run_programme_frame(Player* p) {
    p->shown_time = clock_seconds;
    sim::run_frame();
    p->redraw = true;
}

constexpr double RUN_UP_SLICE_SECONDS = 0.05;  // of running between looks at the events

// The frame-shot tool's rule: the first frame whose time has reached start.
// The window is open meanwhile, showing the frame reached; its title and a
// line on the terminal say how far the run is, and Esc, closing the window,
// Ctrl-C or SIGTERM (SDL turns both into a quit event) end the player at
// once. False when it is to end.
bool run_to(Player* p, double start) {
    RunUpProgress progress = start_progress(stdout, "player: ", start);
    if (start > 0.0 && progress.stream == nullptr) {
        printf("player: running the programme to %.2f s\n", start);
        fflush(stdout);
    }
    bool first = true;
    while (first || double(p->shown_time) < start) {
        double slice_end = player_clock_seconds() + RUN_UP_SLICE_SECONDS;
        while ((first || double(p->shown_time) < start) && player_clock_seconds() < slice_end) {
            run_programme_frame(p);
            first = false;
        }
        show_progress(&progress, p->shown_time);
        std::vector<uint8_t> rgb = sim::screen_rgb();
        show_picture(&p->window, rgb.data());
        std::string title = "demo player - " + progress_text(progress, p->shown_time);
        set_window_title(&p->window, title.c_str());
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            bool escape = event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE;
            if (event.type == SDL_QUIT || escape) {
                end_progress(&progress);
                printf("player: stopped at %.2f s, on the way to %.2f s\n", double(p->shown_time), start);
                return false;
            }
        }
    }
    end_progress(&progress);
    return true;
}

void on_key(Player* p, const SDL_KeyboardEvent& key, bool down) {
    sim::Key programme;
    if (programme_key(key.keysym.scancode, &programme)) {
        // A held key is reported once, as QEMU and the PC's tests do it.
        if (key.repeat) return;
        if (down) {
            sim::press_key(programme);
        } else {
            sim::release_key(programme);
        }
        return;
    }
    if (!down) return;
    switch (key.keysym.scancode) {
        case SDL_SCANCODE_ESCAPE:
            p->running = false;
            break;
        case SDL_SCANCODE_P:
            if (key.repeat) break;
            p->paused = !p->paused;
            if (!p->paused) start_pacer(&p->pacer, player_clock_seconds());
            p->redraw = true;
            break;
        case SDL_SCANCODE_PERIOD:
        case SDL_SCANCODE_N:
            if (p->paused) p->step = true;
            break;
        default:
            break;
    }
}

void on_event(Player* p, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            p->running = false;
            break;
        case SDL_KEYDOWN:
            on_key(p, event.key, true);
            break;
        case SDL_KEYUP:
            on_key(p, event.key, false);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) p->redraw = true;
            break;
        default:
            break;
    }
}

void wait_for_events(Player* p) {
    SDL_Event event;
    int next_tick_ms = ms_until_next_tick(&p->pacer, player_clock_seconds());
    bool got = p->paused ? SDL_WaitEvent(&event) == 1 : SDL_WaitEventTimeout(&event, next_tick_ms) == 1;
    if (!got) return;
    on_event(p, event);
    while (SDL_PollEvent(&event)) on_event(p, event);
}

void run_due_frames(Player* p) {
    if (p->paused) {
        if (p->step) run_programme_frame(p);
        p->step = false;
        return;
    }
    run_due_frames(
        &p->pacer, player_clock_seconds(),
        [](void* player) { run_programme_frame(static_cast<Player*>(player)); }, p);
}

void show(Player* p) {
    std::vector<uint8_t> rgb = sim::screen_rgb();
    show_picture(&p->window, rgb.data());
    char title[96];
    snprintf(title, sizeof title, "demo player - frame time %.3f s - scene %d%s", double(p->shown_time),
             int(scene_index), p->paused ? " - paused" : "");
    set_window_title(&p->window, title);
    p->redraw = false;
}

void play(Player* p) {
    start_pacer(&p->pacer, player_clock_seconds());
    while (p->running) {
        if (p->redraw) show(p);
        wait_for_events(p);
        if (!p->running) break;
        run_due_frames(p);
    }
}

}  // namespace

int main(int argc, char** argv) {
    PlayerOptions options;
    std::string error;
    if (!parse_player_options(argc, argv, &options, &error)) {
        if (error.empty()) return 0;
        fprintf(stderr, "player: %s\n%s", error.c_str(), PLAYER_HELP);
        return 2;
    }
    if (!start_video(&error)) {
        fprintf(stderr, "player: cannot open a display (%s); is DISPLAY set to a running X server?\n",
                error.c_str());
        return 1;
    }

    // Which build of the core this is: the PC's two programs give the same
    // pixels, and so does this one.
    printf("player: the simulated PC, running this machine's x86-64 build of the core "
           "(float and double arithmetic in SSE2, as the PC's SSE2 program)\n");
    sim::power_on();
    sim::set_cmos_date_time(options.year, options.month, options.day, options.hour,
                            options.minute, options.second);
    sim::start_programme();

    Player player;
    player.paused = options.paused;
    if (!open_window(&player.window, options.scale, &error)) {
        fprintf(stderr, "player: cannot open a window: %s\n", error.c_str());
        SDL_Quit();
        return 1;
    }
    if (run_to(&player, options.start)) play(&player);
    close_window(&player.window);
    return 0;
}
