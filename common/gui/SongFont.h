#pragma once

#include <QFont>

// The face every window of both programs is set in: Song (宋体) at 9 points,
// falling back to a CJK face that a Linux desktop has when Song is missing.
// Windows that want another size set it on the returned font.
QFont SongFont();
