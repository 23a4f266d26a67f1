#pragma once

#include <optional>

// The frame arithmetic of the animation viewer's "后退", "前进" and "终点".
// Frames are counted from 0; `total` is the number of frames.
namespace FrameCommands {

// "后退": the frame to jump to, or nothing when the step is not smaller than
// the current frame (then play only stops and resumes).
std::optional<int> Back(int current, int step);
// "前进": the frame to jump to while the current one is below `total`. The
// result may pass the end; the player bounds it (Bound), so at the last frame
// play only stops and resumes.
std::optional<int> Forward(int current, int total, int step);
// The frame a player shows for a wanted frame number: within 0 .. total - 1
// ("终点" asks for `total`, which is the last frame).
int Bound(int frame, int total);

// Whether a movie of `total` frames of `width` x `height` pixels may keep all
// its decoded frames in memory (at most 64 MB), so that stepping back needs
// no new decoding. A longer or larger one, or one whose length is unknown (0),
// keeps only the frame shown.
bool KeepAllFrames(int total, int width, int height);

} // namespace FrameCommands
