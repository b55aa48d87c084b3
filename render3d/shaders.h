// The five per-pixel colour routines and the globals they follow.
#pragma once
#include <stdint.h>

#include "render3d/rasterizer.h"

struct LightTint {
    float red, green, blue;  // each 0..1; 0.5 leaves a channel as it is
};

extern const uint8_t floor_colours[3];
extern float ripple_phase;  // 0..1, strength of the ripple push; set by the playground
extern LightTint light_tint;  // the lighting shader's light; set by the tube scene

// Fine mottling of three greens, from the texture coordinates alone.
int32_t floor_shader(const ShaderContext& ctx);
// Tiled rings in colour_ring colours; the texture gives only its size.
int32_t pattern_shader(const ShaderContext& ctx);
// The texture, wrapped and pushed about by the ripple fields.
int32_t ripple_shader(const ShaderContext& ctx);
// The texture as bands of colour_ring colours stepping every frame.
int32_t palette_cycle_shader(const ShaderContext& ctx);
// The texture lit per channel by the view ray against the surface vector.
int32_t lighting_shader(const ShaderContext& ctx);
