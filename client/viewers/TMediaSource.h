#pragma once

class QMediaPlayer;
class QUrl;

// Giving Qt Multimedia's GStreamer player a new file without the hang that
// rapid switching between files once met.
//
// QMediaPlayer::setSource (Qt 6.4) sets the new pipeline going and then, still
// inside the call, seeks it to the start. The pipeline's threads meanwhile find
// the file's streams, and the player links its video output from the thread
// that announces a stream. When that announcement falls between the output's
// joining the pipeline and its start, the seek holds the output while it waits
// for that thread, and the thread waits for the output: both wait for ever.
// Holding the announcement until setSource has returned leaves the seek nothing
// to wait for; the output is linked a moment later, as it would be after a
// slower file.
//
// The hold leans on the order of that version's player (the file's decoder is
// made and put into the pipeline before the player says "loading", on the
// thread that calls setSource): on any other Qt version Set is a plain
// setSource. Only the decoder made inside this call waits, never on the thread
// that called Set (it would wait for itself), and never for longer than a few
// seconds: a hold past that is let go with a warning.
namespace MediaSource {

// player->setSource(url) with the new pipeline's stream announcements held
// until the call returns. Slots on the player's sourceChanged run while they
// are held: they must not stop or replace a player's source.
void Set(QMediaPlayer* player, const QUrl& url);

// Whether the hold is for this Qt version ("6.4.2"): the one whose player's
// order it knows.
bool WrittenFor(const char* qtVersion);

// How many stream announcements have found the gate closed and waited, over
// the run: a test that holds setSource up learns from it that the hold was met.
int HeldAnnouncements();

} // namespace MediaSource
