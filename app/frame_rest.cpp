// Resting on a still view.
#include "app/frame_rest.h"

#include <cstring>

bool FrameRepeats(const FrameRest& rest, const FrameSource& source, int32_t framesPerSecond) {
  if (rest.enabled == 0 || rest.held == 0 || rest.framesPerSecond != framesPerSecond) return false;
  // Bytes are compared, padding included: a difference there only costs one frame composed again. A part
  // handed over only under a condition follows the part that decides it, so where the held parts were laid
  // out otherwise the comparison has failed before the layouts part.
  bool same = true;
  size_t at = 0;
  EachFramePart(source, [&](const void* part, size_t count) {
    if (same) same = at + count <= rest.byteCount && std::memcmp(rest.bytes + at, part, count) == 0;
    at += count;
  });
  return same && at == rest.byteCount;
}

void HoldFrame(FrameRest& rest, const FrameSource& source, int32_t framesPerSecond) {
  size_t at = 0;
  EachFramePart(source, [&](const void* part, size_t count) {
    if (at + count <= sizeof rest.bytes) std::memcpy(rest.bytes + at, part, count);
    at += count;
  });
  rest.byteCount = at;
  rest.framesPerSecond = framesPerSecond;
  // Never more than the capacity, which counts every record of the source whole; were it ever passed, no
  // frame is held and every pass composes.
  rest.held = at <= sizeof rest.bytes ? 1 : 0;
  rest.framesComposed += 1;
}
