/*
 * Works out target frames and the caching choice from plain numbers, without any state.
 */
#include "TFrameCommands.h"

#include <algorithm>

namespace FrameCommands {

std::optional<int> Back(int current, int step)
{
    if (current > step)
        return current - step;
    return std::nullopt;
}

std::optional<int> Forward(int current, int total, int step)
{
    if (current < total)
        return current + step;
    return std::nullopt;
}

int Bound(int frame, int total)
{
    // The inner max keeps the upper limit at 0 when total is 0, as clamp needs ordered limits.
    return std::clamp(frame, 0, std::max(total - 1, 0));
}

bool KeepAllFrames(int total, int width, int height)
{
    constexpr long long budget = 64LL << 20;
    // Widened before multiplying, so that the product is not cut to int. At 4 bytes a pixel, 100
    // frames of 400 x 300 take 48,000,000 bytes and fit 67,108,864; 150 frames do not.
    return total > 0 && (long long)total * width * height * 4 <= budget;
}

} // namespace FrameCommands
