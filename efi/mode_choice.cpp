#include "efi/mode_choice.h"

namespace {
constexpr uint32_t PICTURE_WIDTH = 320;
constexpr uint32_t PICTURE_HEIGHT = 200;
constexpr uint32_t SMALLEST_GOOD_SCALE = 2;
constexpr uint32_t LARGEST_GOOD_SCALE = 3;

// Lower is better: scales of 2 and 3 first, then larger ones, then 1.
uint32_t rank(uint32_t scale) {
    if (scale >= SMALLEST_GOOD_SCALE && scale <= LARGEST_GOOD_SCALE) return 0;
    return scale > LARGEST_GOOD_SCALE ? 1 : 2;
}
}  // namespace

uint32_t picture_scale(uint32_t width, uint32_t height) {
    uint32_t across = width / PICTURE_WIDTH;
    uint32_t down = height / PICTURE_HEIGHT;
    return across < down ? across : down;
}

int choose_mode(const ModeCandidate* modes, int count) {
    int best = -1;
    uint64_t best_pixels = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t scale = picture_scale(modes[i].width, modes[i].height);
        if (!modes[i].has_framebuffer || scale == 0) continue;
        uint64_t pixels = uint64_t(modes[i].width) * modes[i].height;
        if (best < 0) {
            best = i;
            best_pixels = pixels;
            continue;
        }
        uint32_t best_rank = rank(picture_scale(modes[best].width, modes[best].height));
        // Within a rank, the fewest pixels: the least border to clear and
        // the smallest scale.
        if (rank(scale) < best_rank || (rank(scale) == best_rank && pixels < best_pixels)) {
            best = i;
            best_pixels = pixels;
        }
    }
    return best;
}
