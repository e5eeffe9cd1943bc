#pragma once
// Flat convex polygons filled into a pixel buffer with anti-aliased edges
// (four samples down each pixel, exact coverage across it). The software
// renderer's own triangles blend through a scratch surface the size of each
// triangle's bounding box, which for long thin rays costs many times their
// area; this costs about their area.
#include <cstdint>
#include <vector>

#include "engine/Math.h"

namespace engine::sdl {

// Writes every pixel of the w x h buffer (pitch in pixels): colour col with
// its alpha scaled by how much of the pixel the polygons cover (0 outside).
// Points are in the buffer's pixels, y downwards; overlaps add up to full.
void RasteriseConvex(const std::vector<std::vector<Vec2>>& polygons, Color col, int w, int h, uint32_t* pixels,
                     int pitch);

// The same coverage blended over a w x h buffer of ARGB (or XRGB) 32-bit
// pixels, to the bit as SDL's software renderer blends a texture of it over
// them; only the covered pixels are touched.
void BlendConvex(const std::vector<std::vector<Vec2>>& polygons, Color col, int w, int h, uint32_t* pixels, int pitch);

}  // namespace engine::sdl
