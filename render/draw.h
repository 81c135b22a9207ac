// Clipped drawing primitives for the overlays: pixel, filled box, outline, glyph, text and number. All
// coordinates are signed pixel positions on the 320×240 frame, colours 0x00RRGGBB; whatever falls
// outside the frame is silently not drawn.
#pragma once

#include <cstdint>

#include "render/framebuffer.h"

// Sets count neighbouring pixels from out on to colour; with SSE2 sixteen bytes a store.
void FillPixels(uint32_t* out, int32_t count, uint32_t colour);

// Writes the pixel when 0 ≤ x < 320 and 0 ≤ y < 240; otherwise does nothing.
void PutPixel(Framebuffer& frame, int32_t x, int32_t y, uint32_t colour);

// Fills columns x..x+width−1 of rows y..y+height−1, clipped. A width or height ≤ 0 draws nothing.
void FillBox(Framebuffer& frame, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);

// A 1-pixel outline on the outermost pixels of the same rectangle as FillBox. A width or height ≤ 0
// draws nothing; width 1 gives a vertical line, height 1 a horizontal one.
void DrawFrame(Framebuffer& frame, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);

// Glyph (code AND 255) with its top-left corner at (x, y). Every ink pixel casts a black shadow one
// pixel right and down; the shadow shows only where the glyph itself has no ink.
void DrawGlyph(Framebuffer& frame, int32_t x, int32_t y, int32_t code, uint32_t colour);

// The bytes of a zero-terminated Windows-1251 text, glyph i at (x + 8·i, y). No wrapping, no line
// breaks: every byte but the terminator draws its glyph, and the pen always advances 8 pixels.
void DrawString(Framebuffer& frame, int32_t x, int32_t y, const char* text, uint32_t colour);

// An unsigned 32-bit value in decimal like DrawString: no sign, no padding; 0 draws "0" and
// 4294967295 takes ten digits (80 pixels).
void DrawNumber(Framebuffer& frame, int32_t x, int32_t y, uint32_t value, uint32_t colour);
