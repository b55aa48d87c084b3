// The playground's parts, for the tests and the benchmark (the programme
// sees only demo/playground/playground.h).
#pragma once
#include <stdint.h>

#include "hw/key_state.h"
#include "math/vec.h"
#include "physics/body.h"
#include "render3d/shading.h"
#include "render3d/triangle.h"

constexpr float PLAYGROUND_PLAY_START = 190.0f;  // before it the glitched intro, no input
constexpr int32_t PLAYGROUND_BODY_COUNT = 5;     // the player, then the four boxes
constexpr int32_t PLAYGROUND_BODY_CAPACITY = 512;
constexpr int32_t PLAYGROUND_TRIANGLE_CAPACITY = 512;
constexpr float PLAYGROUND_PITCH_LIMIT = 1.5707964f;  // pi/2 as a float, a hair above pi/2

struct PlaygroundView {
    float pitch;           // about x, radians; positive looks down
    float yaw;             // about y, radians; also turns the walking direction
    float roll;            // about z; never changed
    float help_alpha;      // weight of the help text
    float help_fade_step;  // taken off help_alpha every frame once a key was held in play
};

extern PlaygroundView playground_view;
extern Body playground_bodies[PLAYGROUND_BODY_CAPACITY];  // body 0 is the player
extern PhysicsWorld playground_world;
extern Triangle playground_triangles[PLAYGROUND_TRIANGLE_CAPACITY];
extern TriangleList playground_list;
extern const Texture blank_texture;  // the floor's: a size without pixels
extern ShaderFrame playground_shading;  // the ripple shader's phase

// The frame's keys: start the help fade, turn and tilt the view, and
// give the step in the player's own frame (A over D, S over W).
Vec3 playground_steer(PlaygroundView& view, const HeldKeys& keys);
// Pitch held within +-pi/2.
void limit_pitch(PlaygroundView& view);
// One random draw, and five more when the camera jumps (one frame in 20).
void jump_camera_at_random(TriangleList& list);
// Every pixel: the sky colour darkened by a dithered weight that grows
// down the screen and with the pitch.
void draw_playground_sky(float pitch);
// The four boxes and the floor, as triangles of the list.
void add_playground_geometry(TriangleList& list);
// Draws the help text while it is still visible, one fade step per call.
void draw_playground_help(PlaygroundView& view);
// Rows jittered sideways, pixels up and down, then every byte XORed.
void glitch_frame(int32_t tick);
