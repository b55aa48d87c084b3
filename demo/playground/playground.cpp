#include "demo/playground/playground_parts.h"

#include "demo/overlay.h"
#include "demo/playground/playground.h"
#include "gfx/back_buffer.h"
#include "gfx/text.h"
#include "hw/display.h"
#include "hw/key_state.h"
#include "hw/random.h"
#include "hw/shared_random.h"
#include "hw/shared_work.h"
#include "hw/timer.h"
#include "math/float_bits.h"
#include "math/scalar.h"
#include "math/sine.h"
#include "physics/collider.h"
#include "render3d/box.h"
#include "render3d/scene_pass.h"
#include "render3d/shaders.h"

PlaygroundView playground_view = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f};

ShaderFrame playground_shading;

namespace {
const PixelShader floor_shader_record = {floor_shader, nullptr};
const PixelShader ripple_shader_record = {ripple_shader, &playground_shading};

// The four boxes, once: where each stands, its size and turn, and how it
// is drawn. They never move, so their colliders keep these values. The
// unrotated boxes rest 0.01 above the floor plane y = -1, which the
// player's sphere of radius 1 just touches; the QR box has no shader so
// that its symbol stays sharp enough to be read.
struct PlacedBox {
    Vec3 centre, half_size, angles;
    const BoxFaceSet* faces;
    const PixelShader* shader;
};
constexpr PlacedBox PLACED_BOXES[PLAYGROUND_BODY_COUNT - 1] = {
    {{0, 0.01f, 8}, {1, 1, 1}, {0, 0, 0}, &face_texture_set, &ripple_shader_record},
    {{0, 1.01f, -8}, {2, 2, 2}, {1, 1, 0}, &face_texture_set, &ripple_shader_record},
    {{-8, 0.51f, 0}, {1.5f, 1.5f, 1.5f}, {0, 0, 0}, &qr_face_set, nullptr},
    {{8, -0.49f, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, &face_texture_set, &ripple_shader_record},
};

// A box's body: its position is its collider's centre.
constexpr Body box_body(const PlacedBox& box) {
    return {box.centre, {0, 0, 0}, 0, {COLLIDER_BOX, box.centre, box.angles, box.half_size}};
}
}  // namespace

Body playground_bodies[PLAYGROUND_BODY_CAPACITY] = {
    {{0, 0, 0}, {0, 0, 0}, 0, {COLLIDER_SPHERE, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}}},
    box_body(PLACED_BOXES[0]), box_body(PLACED_BOXES[1]),
    box_body(PLACED_BOXES[2]), box_body(PLACED_BOXES[3]),
};

PhysicsWorld playground_world = {playground_bodies, PLAYGROUND_BODY_COUNT, PLAYGROUND_BODY_CAPACITY};

Triangle playground_triangles[PLAYGROUND_TRIANGLE_CAPACITY];

TriangleList playground_list = {
    {0, 0, 0}, {0, 0, 0}, 1.0f, playground_triangles, 0.03f, 0, PLAYGROUND_TRIANGLE_CAPACITY, 0, 0,
};

// The floor's shader never reads its texture: only the size is given.
const Texture blank_texture = {nullptr, 32, 32};

namespace {

constexpr float MOVE_STEP = 0.1f;  // world units per frame
constexpr float TURN_STEP = 0.1f;  // radians per frame
constexpr double HALF_PI = 1.5707963267948966;
constexpr double PI = 3.141592653589793;

constexpr int32_t JUMP_ONE_IN = 20;    // frames per camera jump, on average
constexpr double JUMP_SPAN = 20.0;     // camera x and z drawn from -10 .. 10
constexpr double JUMP_OFFSET = 10.0;

constexpr uint8_t SKY_TOP = 118;     // RGB332 red 3, green 5, blue 2
constexpr uint8_t SKY_BOTTOM = 0;    // black
constexpr int32_t SKY_DITHER_LEVELS = 50;
constexpr float SKY_DITHER_STEP = 0.01f;
constexpr float SKY_ROW_STEP = 0.005f;
constexpr double SKY_PER_PITCH = 0.238732414637843;  // 0.75 / pi: +-0.375 at +-pi/2

constexpr int32_t ROW_SHIFTS = 7;     // a row moves -3 .. +3 columns
constexpr int32_t ROW_SHIFT_CENTRE = 3;
constexpr int32_t ROW_PICKS = 3;      // each pixel from the row above, its own or below

// Two lines; the count takes in the terminating zero, whose glyph is blank.
const uint8_t HELP_TEXT[] = "Move with WASD\r\nRotate camera with arrow keys";
constexpr int32_t HELP_TEXT_COUNT = 46;
static_assert(sizeof HELP_TEXT == HELP_TEXT_COUNT, "45 characters and the zero");



constexpr float FLOOR_Y = -1.0f;
constexpr float FLOOR_EDGE = 100.0f;

float add_step(float angle, double step) {
    return float(double(angle) + step);
}

}  // namespace

Vec3 playground_steer(PlaygroundView& view, const HeldKeys& keys) {
    if (any_key_held(keys)) view.help_fade_step = HELP_FADE_STEP;
    Vec3 move = {0.0f, 0.0f, 0.0f};
    if (keys.a) {
        move.x = -MOVE_STEP;
    } else if (keys.d) {
        move.x = MOVE_STEP;
    }
    if (keys.s) {
        move.z = -MOVE_STEP;
    } else if (keys.w) {
        move.z = MOVE_STEP;
    }
    if (keys.left) view.yaw = add_step(view.yaw, -double(TURN_STEP));
    if (keys.right) view.yaw = add_step(view.yaw, TURN_STEP);
    if (keys.up) view.pitch = add_step(view.pitch, -double(TURN_STEP));
    if (keys.down) view.pitch = add_step(view.pitch, TURN_STEP);
    return move;
}

void limit_pitch(PlaygroundView& view) {
    // The float limit lies just above pi/2, so a pitch held at the limit is
    // set to it again every frame and stays exactly there.
    if (absf(view.pitch) > HALF_PI) {
        view.pitch = view.pitch < 0 ? -PLAYGROUND_PITCH_LIMIT : PLAYGROUND_PITCH_LIMIT;
    }
}

void jump_camera_at_random(TriangleList& list) {
    if (random_next() % JUMP_ONE_IN != 0) return;
    // Five draws in this order: x, z, then the angles about x, y and z.
    double r1 = random_float();
    double r2 = random_float();
    double r3 = random_float();
    double r4 = random_float();
    double r5 = random_float();
    list.camera_position = {float(JUMP_SPAN * r1 - JUMP_OFFSET), 0.0f, float(JUMP_SPAN * r2 - JUMP_OFFSET)};
    list.camera_angles = {float(PI * r3), float(PI * r4), float(HALF_PI * r5)};
}

namespace {
// The sky's 50 colours of every row depend on the pitch alone: they are
// mixed again only when the pitch's bits differ from the last frame's.
struct SkyColours {
    bool built;
    uint32_t pitch_bits;
    uint8_t rows[SCREEN_HEIGHT][SKY_DITHER_LEVELS];
};
SkyColours sky_colours;

const SkyColours& sky_colours_for(float pitch) {
    const uint32_t bits = float_bits(pitch);
    if (sky_colours.built && sky_colours.pitch_bits == bits) return sky_colours;
    double pitch_term = SKY_PER_PITCH * double(pitch);
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
        float row_term = float(double(SKY_ROW_STEP) * y);
        // The weight takes one of 50 values in a row: mix each colour once.
        for (int32_t r = 0; r < SKY_DITHER_LEVELS; ++r) {
            float w = clampf(float(double(SKY_DITHER_STEP) * r + row_term + pitch_term), 0.0f, 1.0f);
            sky_colours.rows[y][r] = blend_rgb332(SKY_TOP, SKY_BOTTOM, w);
        }
    }
    sky_colours.pitch_bits = bits;
    sky_colours.built = true;
    return sky_colours;
}
}  // namespace

void draw_playground_sky(float pitch) {
    // The colours first, by this processor; then one draw per pixel, in
    // row order.
    const SkyColours& sky = sky_colours_for(pitch);
    share_random_rows(SCREEN_HEIGHT, SCREEN_WIDTH, [&](int32_t first, int32_t end, RandomStream& shared_stream) {
        RandomStream stream = shared_stream;  // in a register across the byte stores
        for (int32_t y = first; y < end; ++y) {
            const uint8_t* colours = sky.rows[y];
            for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
                // random_next gives 31 bits, never a negative number: the
                // unsigned remainder is the same and needs no sign fix-up.
                const uint8_t colour = colours[uint32_t(random_next(stream)) % SKY_DITHER_LEVELS];
                put_pixel(x, y, colour);
            }
        }
    });
}

void add_playground_geometry(TriangleList& list) {
    for (const PlacedBox& b : PLACED_BOXES) {
        add_box(list, b.centre, b.half_size, b.angles, *b.faces, b.shader);
    }
    Quad floor = {};
    floor.p0 = {-FLOOR_EDGE, FLOOR_Y, FLOOR_EDGE};
    floor.p1 = {FLOOR_EDGE, FLOOR_Y, FLOOR_EDGE};
    floor.p2 = {-FLOOR_EDGE, FLOOR_Y, -FLOOR_EDGE};
    floor.p3 = {FLOOR_EDGE, FLOOR_Y, -FLOOR_EDGE};
    floor.texture = &blank_texture;
    floor.shader = &floor_shader_record;
    add_quad(list, floor);
}

void draw_playground_help(PlaygroundView& view) {
    draw_fading_help(view.help_alpha, view.help_fade_step, HELP_TEXT, HELP_TEXT_COUNT);
}

namespace {
// Columns between two marks of a glitched row's progress.
constexpr int32_t GLITCH_MARK_COLUMNS = 32;
// A pixel reads at most ROW_SHIFT_CENTRE columns right of itself, in the
// row above (already glitched) and the row below (not yet).
constexpr int32_t GLITCH_READ_AHEAD = ROW_SHIFT_CENTRE;
constexpr uint32_t GLITCH_DRAWS_PER_ROW = 1 + SCREEN_WIDTH;

int32_t glitch_progress[SCREEN_HEIGHT];

// One stretch of row y: columns x0 .. x1-1.
inline void glitch_stretch(int32_t y, int32_t x0, int32_t x1, int32_t shift, const uint8_t* const* sources,
                           RandomStream& stream) {
    for (int32_t x = x0; x < x1; ++x) {
        int32_t pick = int32_t(uint32_t(random_next(stream)) % ROW_PICKS);
        put_pixel(x, y, sources[pick][clampi(x + shift, 0, SCREEN_WIDTH - 1)]);
    }
}

// Rows first .. end-1; SHARED: other processors draw the rows before and
// after, and the marks keep the rows in step.
template <bool SHARED>
void glitch_rows(int32_t first, int32_t end, RandomStream stream) {
    for (int32_t y = first; y < end; ++y) {
        // random_next is never negative: unsigned remainders, the same values.
        int32_t shift = int32_t(uint32_t(random_next(stream)) % ROW_SHIFTS) - ROW_SHIFT_CENTRE;
        // get_pixel(x + shift, y - 1 + pick), its row clamp taken once a
        // row for each of the three picks.
        const uint8_t* sources[ROW_PICKS];
        for (int32_t pick = 0; pick < ROW_PICKS; ++pick) {
            sources[pick] = back_buffer + clampi(y - 1 + pick, 0, SCREEN_HEIGHT - 1) * SCREEN_WIDTH;
        }
        if (!SHARED) {
            glitch_stretch(y, 0, SCREEN_WIDTH, shift, sources, stream);
            continue;
        }
        for (int32_t x0 = 0; x0 < SCREEN_WIDTH; x0 += GLITCH_MARK_COLUMNS) {
            const int32_t x1 = x0 + GLITCH_MARK_COLUMNS < SCREEN_WIDTH ? x0 + GLITCH_MARK_COLUMNS : SCREEN_WIDTH;
            // Wait until the row above has passed every column this stretch
            // reads there, and has read every pixel of this row it will read
            // before it is rewritten.
            if (y > 0) {
                const int32_t needed = x1 + GLITCH_READ_AHEAD;
                wait_for_progress(&glitch_progress[y - 1], needed < SCREEN_WIDTH ? needed : SCREEN_WIDTH);
            }
            glitch_stretch(y, x0, x1, shift, sources, stream);
            mark_progress(&glitch_progress[y], x1);
        }
    }
}
}  // namespace

void glitch_frame(int32_t tick) {
    // In place, top to bottom and left to right: a pixel may be read after
    // it was rewritten, so smears carry down the screen. The rows go as a
    // wavefront: each a few columns behind the one above it.
    const uint32_t start = random_state;
    random_state = random_state_after(start, SCREEN_HEIGHT * GLITCH_DRAWS_PER_ROW);
    for (int32_t& progress : glitch_progress) progress = 0;
    share_rows_in_sequence(SCREEN_HEIGHT, [&](int32_t first, int32_t end) {
        RandomStream stream = {random_state_after(start, uint32_t(first) * GLITCH_DRAWS_PER_ROW)};
        // All the rows on one processor: nothing waits on them.
        if (first == 0 && end == SCREEN_HEIGHT) {
            glitch_rows<false>(first, end, stream);
        } else {
            glitch_rows<true>(first, end, stream);
        }
    });
    // Four bytes at a time: the same XOR on every byte of the word.
    const uint32_t flicker = uint32_t(tick & 0xFF) * 0x01010101u;
    share_rows(SCREEN_HEIGHT, [flicker](int32_t first, int32_t end) {
        const uint32_t mask = flicker;
        uint32_t words[1];
        for (int32_t i = first * SCREEN_WIDTH; i < end * SCREEN_WIDTH; i += 4) {
            __builtin_memcpy(words, back_buffer + i, 4);
            words[0] ^= mask;
            __builtin_memcpy(back_buffer + i, words, 4);
        }
    });
}

void playground_frame(const Frame& frame) {
    const float t = frame.t;
    if (palette_id != PALETTE_RGB332) {
        show_under_palette(rgb332_palette());
        palette_id = PALETTE_RGB332;
    }
    PlaygroundView& view = playground_view;
    const bool playing = t >= PLAYGROUND_PLAY_START;
    Vec3 move = {0.0f, 0.0f, 0.0f};
    if (playing) move = playground_steer(view, frame.keys);
    limit_pitch(view);

    // Walking follows the heading only; the pitch never tilts it.
    rotate3(&move, 0.0f, 0.0f, 0.0f, 0.0f, view.yaw, 0.0f);
    Body& player = playground_bodies[0];
    player.velocity = move;
    physics_step(playground_world);

    playground_list.count = 0;
    if (playing) {
        playground_list.camera_position = player.position;
        playground_list.camera_angles = {view.pitch, view.yaw, view.roll};
    } else {
        jump_camera_at_random(playground_list);
    }

    draw_playground_sky(view.pitch);
    playground_shading.ripple_phase = float((double(fast_sin(clock_seconds)) + 1.0) * 0.5);
    add_playground_geometry(playground_list);
    render_triangle_list(playground_list);

    if (playing) {
        draw_playground_help(view);
    } else {
        glitch_frame(tick_count);
    }
    // The last scene: no hand-over.
}
