#pragma once

// What a wall-clock bound in a test allows beyond the wait the program itself
// is configured with. The tests share a loaded machine (two cores, ctest -j2
// and other work beside them), where a thread may wait its turn for a while;
// the regressions these bounds catch cost a whole further wait (a minute's
// answer wait, a peer's next message) or never end.
constexpr int LoadSlackMs = 2500;
