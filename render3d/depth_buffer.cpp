/*
 * Gives the shared inverse-depth array its storage.
 */
#include "render3d/depth_buffer.h"

// Static storage starts at zero, meaning infinitely far.
float depth_buffer[SCREEN_PIXELS];
