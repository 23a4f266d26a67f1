#pragma once

#include "TFclientThread.h"

#include <QList>

class TPieceSender;

// Runs each piece without a window, in a loop of its own in the main thread,
// the way a modal progress window would. There is no one to press Cancel: a
// connection that fails or drops ends its piece as failed, and CancelAll
// stands for the user's Cancel of every piece, those under way and those
// still to come.
class THeadlessRunner : public TPieceRunner {
public:
    TPieceEnd RunPiece(const TPieceSettings& settings) override;
    void CancelAll();

private:
    QList<TPieceSender*> running_;
    bool cancelled_ = false;
};
