#pragma once

#include <QString>

// Pieces 0 .. count-1 of `file` written as files of their own beside it
// (PiecePath), the way a sender of old left them and a receiver holds them:
// input for the receiving side's tests and benchmark. The programs never
// write such files. False when a piece could not be written.
bool WritePieceFiles(const QString& file, int count);
