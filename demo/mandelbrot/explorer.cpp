#include "demo/mandelbrot/explorer.h"

#include "demo/mandelbrot/escape_fast.h"
#include "demo/mandelbrot/explorer_parts.h"
#include "demo/overlay.h"
#include "math/scalar.h"
#include "math/sine.h"
#include "math/vec.h"

MandelbrotView mandelbrot_view = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};

namespace {
constexpr float PAN_STEP = 0.06f;          // units per frame at zoom 1, 3 % of the screen
constexpr double ZOOM_OUT = 0.9;           // per frame, Down held
constexpr double ZOOM_IN = 1.1;            // per frame, Up held
constexpr double TURN_PER_ZOOM = 0.2;      // degrees per frame for each unit of zoom
constexpr double TURN_EXTRA_LIMIT = 8.0;   // degrees per frame
constexpr double TURN_BASE = 2.0;          // degrees per frame at any zoom
constexpr float ONE_DEGREE = 1.0f / 180;   // times pi: the turn in radians
constexpr double PI = 3.141592653589793;

// Three lines; the count takes in the terminating zero, whose glyph is blank.
const uint8_t HELP_TEXT[] = "WASD - move\r\nup and down - zoom in/out\r\nleft and right - rotate left/right";
constexpr int32_t HELP_TEXT_COUNT = 75;
static_assert(sizeof HELP_TEXT == HELP_TEXT_COUNT, "74 characters and the zero");
}  // namespace

void mandelbrot_steer(MandelbrotView& view, const HeldKeys& keys) {
    if (any_key_held(keys)) view.help_fade_step = HELP_FADE_STEP;

    // The pan is measured with the zoom as the frame found it. Where two
    // opposite keys are held, the later test wins: D over A, W over S.
    double pan = double(PAN_STEP) / double(view.zoom);
    Vec2 step = {0.0f, 0.0f};
    if (keys.a) step.x = float(-pan);
    if (keys.d) step.x = float(pan);
    if (keys.s) step.y = float(pan);
    if (keys.w) step.y = float(-pan);

    if (keys.down) view.zoom = float(double(view.zoom) * ZOOM_OUT);
    if (keys.up) view.zoom = float(double(view.zoom) * ZOOM_IN);
    // Unbounded, 965 frames of Down would leave a subnormal that neither
    // factor changes any more, and 931 of Up would overflow to infinity.
    view.zoom = clampf(view.zoom, MANDELBROT_ZOOM_MIN, MANDELBROT_ZOOM_MAX);

    double extra = TURN_PER_ZOOM * view.zoom;
    if (extra > TURN_EXTRA_LIMIT) extra = TURN_EXTRA_LIMIT;
    float degrees = float(extra + TURN_BASE);
    double turn = double(degrees) * double(ONE_DEGREE) * PI;
    if (keys.left) view.angle = float(double(view.angle) - turn);
    if (keys.right) view.angle = float(double(view.angle) + turn);

    // Turned with the view, so that W always heads for the top edge.
    rotate2f(&step, 0.0f, 0.0f, view.angle);
    view.centre_x = float(double(view.centre_x) + step.x);
    view.centre_y = float(double(view.centre_y) + step.y);
}

void draw_mandelbrot_help(MandelbrotView& view) {
    draw_fading_help(view.help_alpha, view.help_fade_step, HELP_TEXT, HELP_TEXT_COUNT);
}

void mandelbrot_explorer_frame(const Frame& frame) {
    mandelbrot_steer(mandelbrot_view, frame.keys);
    draw_mandelbrot(mandelbrot_view, frame.t);
    draw_mandelbrot_help(mandelbrot_view);
}
