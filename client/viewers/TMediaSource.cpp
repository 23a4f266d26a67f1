#include "TMediaSource.h"

#include <QMediaPlayer>
#include <QObject>
#include <QUrl>

#include <glib-object.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

// The gate: closed while a setSource call sets a new pipeline going.
std::mutex gateMutex;
std::condition_variable gateOpened;
int gateClosed = 0;
std::atomic<int> heldAnnouncements = 0;

// On the pipeline's thread, before the player's own handler: the decoder of a
// file (uridecodebin) announcing a stream waits while the gate is closed.
gboolean holdAnnouncement(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    const auto* element = static_cast<const GObject*>(g_value_get_object(&params[0]));
    if (element && std::strcmp(G_OBJECT_TYPE_NAME(element), "GstURIDecodeBin") == 0) {
        std::unique_lock lock(gateMutex);
        if (gateClosed > 0)
            ++heldAnnouncements;
        gateOpened.wait(lock, [] { return gateClosed == 0; });
    }
    return TRUE; // stays installed
}

// Once GStreamer is loaded (a player exists): hooks every element's
// "pad-added"; false where the player does not run on GStreamer.
bool installHook()
{
    const GType element = g_type_from_name("GstElement");
    const guint padAdded = element ? g_signal_lookup("pad-added", element) : 0;
    if (padAdded == 0)
        return false;
    g_signal_add_emission_hook(padAdded, 0, holdAnnouncement, nullptr, nullptr);
    return true;
}

} // namespace

void MediaSource::Set(QMediaPlayer* player, const QUrl& url)
{
    static const bool hooked = installHook();
    // The player says "loading" once the old pipeline has stopped and before
    // the new one starts: closing the gate any earlier could hold an old
    // thread that the stopping waits for.
    bool closed = false;
    const QMetaObject::Connection loading = QObject::connect(
        player, &QMediaPlayer::mediaStatusChanged, [&closed](QMediaPlayer::MediaStatus status) {
            if (!hooked || closed || status != QMediaPlayer::LoadingMedia)
                return;
            const std::lock_guard lock(gateMutex);
            ++gateClosed;
            closed = true;
        });
    player->setSource(url);
    QObject::disconnect(loading);
    if (closed) {
        {
            const std::lock_guard lock(gateMutex);
            --gateClosed;
        }
        gateOpened.notify_all();
    }
}

int MediaSource::HeldAnnouncements()
{
    return heldAnnouncements;
}
