// The five per-pixel colour routines. What each reads of its frame comes
// in the ShaderFrame of its PixelShader record (render3d/shading.h).
#pragma once
#include <stdint.h>

#include "render3d/shading.h"

extern const uint8_t floor_colours[3];

// Fine mottling of three greens, from the texture coordinates alone.
int32_t floor_shader(const ShaderContext& ctx);
// Tiled rings in colour_ring colours stepping with the scene's frames; the
// texture gives only its size.
int32_t pattern_shader(const ShaderContext& ctx);
// The texture, wrapped and pushed about by the ripple fields as far as the
// frame's ripple phase says.
int32_t ripple_shader(const ShaderContext& ctx);
// The texture as bands of colour_ring colours stepping every frame.
int32_t palette_cycle_shader(const ShaderContext& ctx);
// The texture lit per channel by the view ray against the surface vector,
// under the frame's light tint. lighting_by_definition is the definition,
// one vector helper at a time; lighting_shader (render3d/lighting_fast.cpp)
// gives the same colours faster and is the one the tube uses.
int32_t lighting_by_definition(const ShaderContext& ctx);
int32_t lighting_shader(const ShaderContext& ctx);
