#pragma once

#include "TPieceSettings.h"
#include "uSocketCommon.h"

#include <QPointer>
#include <QThread>

#include <functional>

// How a piece ended, and why when the outcome alone does not say (for
// example that the peer stopped answering).
struct TPieceEnd {
    TPieceOutcome Outcome = TPieceOutcome::Failed;
    QString Note;
};

// Runs one piece to its end in the main thread (RunPiece): a progress window
// for the program, a window-less loop for the command line.
class TPieceRunner {
public:
    virtual ~TPieceRunner() = default;
    virtual TPieceEnd RunPiece(const TPieceSettings& settings) = 0;
};

// The worker of one piece. It does no network work: it hands RunPiece to the
// main thread and waits until it has run, then hands over its end handler the
// same way, and frees itself.
class TFclientThread : public QThread {
    Q_OBJECT
public:
    using TEndHandler = std::function<void(int index, const TPieceEnd& end)>;

    // `mainContext` lives in the main thread; the runner and the end handler
    // run there.
    TFclientThread(const TPieceSettings& settings, TPieceRunner& runner, QObject* mainContext,
                   TEndHandler ended);

protected:
    void run() override;

private:
    const TPieceSettings settings_;
    TPieceRunner& runner_;
    QPointer<QObject> mainContext_;
    TEndHandler ended_;
};
