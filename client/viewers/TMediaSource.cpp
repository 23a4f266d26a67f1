#include "TMediaSource.h"
#include "ViewersLog.h"

#include <QMediaPlayer>
#include <QObject>
#include <QUrl>
#include <QVersionNumber>
#include <QtGlobal>

#include <glib-object.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// How long a stream waits at most for setSource to return: far longer than
// the call takes on a busy machine, short enough that a player whose call
// never returns still shows its streams.
constexpr std::chrono::seconds holdLimit{5};

// One Set call's gate. While it is closed the call's decoder announces its
// streams only on the thread of the call; other threads wait.
struct Gate {
    std::thread::id owner = std::this_thread::get_id();
    GObject* decoder = nullptr; // referenced until the call returns
    bool closed = false;
    bool letGo = false; // guarded by gatesMutex, as closedGates
};

std::mutex gatesMutex;
std::condition_variable gateOpened;
std::vector<Gate*> closedGates;
std::atomic<int> heldAnnouncements = 0;

// The gate of the Set call on this thread that has not closed yet: a file
// decoder put into a pipeline meanwhile is its player's.
thread_local Gate* opening = nullptr;

bool isA(const GObject* object, const char* typeName)
{
    return object && std::strcmp(G_OBJECT_TYPE_NAME(object), typeName) == 0;
}

// On the thread that puts an element into a bin.
gboolean noteDecoder(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    auto* bin = static_cast<GObject*>(g_value_get_object(&params[0]));
    auto* element = static_cast<GObject*>(g_value_get_object(&params[1]));
    if (opening && isA(bin, "GstPipeline") && isA(element, "GstURIDecodeBin")) {
        if (opening->decoder)
            g_object_unref(opening->decoder);
        opening->decoder = G_OBJECT(g_object_ref(element));
    }
    return TRUE; // stays installed
}

// The closed gate that holds this element's announcements, if any.
Gate* heldBy(const GObject* element)
{
    const auto at = std::find_if(closedGates.begin(), closedGates.end(), [element](Gate* gate) {
        return gate->decoder == element && !gate->letGo;
    });
    return at == closedGates.end() ? nullptr : *at;
}

// On the pipeline's thread, before the player's own handler: a held decoder
// announcing a stream waits while its gate is closed.
gboolean holdAnnouncement(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    const auto* element = static_cast<const GObject*>(g_value_get_object(&params[0]));
    std::unique_lock lock(gatesMutex);
    Gate* const gate = heldBy(element);
    if (!gate || gate->owner == std::this_thread::get_id())
        return TRUE;
    ++heldAnnouncements;
    if (gateOpened.wait_for(lock, holdLimit, [&] { return heldBy(element) != gate; }))
        return TRUE;
    // setSource has not come back: the decoder's streams go on without it.
    gate->letGo = true;
    lock.unlock();
    gateOpened.notify_all();
    qCWarning(lcViewers,
              "MediaSource: a new file's stream waited %lld s for setSource to return; let go",
              static_cast<long long>(holdLimit.count()));
    return TRUE;
}

// Once GStreamer is loaded (a player exists): hooks every bin's
// "element-added" and every element's "pad-added"; false where the player
// does not run on GStreamer.
bool installHooks()
{
    const GType bin = g_type_from_name("GstBin");
    const GType element = g_type_from_name("GstElement");
    const guint elementAdded = bin ? g_signal_lookup("element-added", bin) : 0;
    const guint padAdded = element ? g_signal_lookup("pad-added", element) : 0;
    if (elementAdded == 0 || padAdded == 0)
        return false;
    g_signal_add_emission_hook(elementAdded, 0, noteDecoder, nullptr, nullptr);
    g_signal_add_emission_hook(padAdded, 0, holdAnnouncement, nullptr, nullptr);
    return true;
}

} // namespace

void MediaSource::Set(QMediaPlayer* player, const QUrl& url)
{
    // The player is a plug-in of the Qt libraries the program runs with, which
    // may be newer than the ones it was built with: the run-time version says
    // whose order the player follows.
    static const bool hooked = WrittenFor(qVersion()) && installHooks();
    if (!hooked) {
        player->setSource(url);
        return;
    }
    Gate gate;
    Gate* const outer = std::exchange(opening, &gate);
    // The player says "loading" once the old pipeline has stopped and the new
    // decoder is in place, before the new pipeline starts: closing the gate
    // any earlier could hold an old thread that the stopping waits for.
    const QMetaObject::Connection loading =
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged,
                         [&gate, outer](QMediaPlayer::MediaStatus status) {
                             if (opening != &gate || status != QMediaPlayer::LoadingMedia)
                                 return;
                             opening = outer;
                             if (!gate.decoder)
                                 return;
                             const std::lock_guard lock(gatesMutex);
                             gate.closed = true;
                             closedGates.push_back(&gate);
                         });
    player->setSource(url);
    QObject::disconnect(loading);
    if (opening == &gate)
        opening = outer;
    if (gate.closed) {
        {
            const std::lock_guard lock(gatesMutex);
            closedGates.erase(std::find(closedGates.begin(), closedGates.end(), &gate));
        }
        gateOpened.notify_all();
    }
    if (gate.decoder)
        g_object_unref(gate.decoder);
}

bool MediaSource::WrittenFor(const char* qtVersion)
{
    const QVersionNumber version = QVersionNumber::fromString(QLatin1String(qtVersion));
    return version.majorVersion() == 6 && version.minorVersion() == 4;
}

int MediaSource::HeldAnnouncements()
{
    return heldAnnouncements;
}
