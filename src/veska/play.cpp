// The exported playback calls: a table of players by handle, each handing over to its Player.
#include "veska/play.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "veska/errors.h"
#include "veska/player.h"
#include "veska/timeline.h"

namespace {

// g_lock guards g_players and g_nextHandle; no player call is made while it is held, so a
// callback may use the other calls freely.
std::mutex g_lock;
std::map<int, std::shared_ptr<veska::Player>> g_players;
int g_nextHandle = 1;

std::shared_ptr<veska::Player> Find(int handle)
{
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_players.find(handle);
    return it == g_players.end() ? nullptr : it->second;
}

}  // namespace

int VeskaCreate(tagMdesPlayInfo* info, int* handle)
{
    if (!info || !handle || !info->pTimeline) return -MDES_ERR_INVALID_PARAM;
    veska::Media media;
    int r = static_cast<veska::Timeline*>(info->pTimeline)->GetMedia(info->nMediaID, &media);
    if (r < 0) return r;
    std::shared_ptr<veska::Player> player;
    try {
        player = std::make_shared<veska::Player>(*info, media.path, media.durationMs);
    } catch (const std::bad_alloc&) {
        return -MDES_ERR_ALLOC_MEMORY;
    }
    r = player->Start();
    if (r < 0) return r;
    std::lock_guard<std::mutex> hold(g_lock);
    // Handles are positive (0 means "no player" to callers) and never reused while in use.
    while (g_nextHandle <= 0 || g_players.count(g_nextHandle))
        g_nextHandle = g_nextHandle <= 0 ? 1 : g_nextHandle + 1;
    *handle = g_nextHandle++;
    g_players.emplace(*handle, std::move(player));
    return 0;
}

int VeskaPlay(int handle)
{
    auto player = Find(handle);
    if (!player) return -MDES_ERR_INVALID_PARAM;
    player->Play();
    return 0;
}

int VeskaPause(int handle)
{
    auto player = Find(handle);
    if (!player) return -MDES_ERR_INVALID_PARAM;
    player->Pause();
    return 0;
}

int VeskaDestroy(int handle)
{
    std::shared_ptr<veska::Player> player;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = g_players.find(handle);
        if (it == g_players.end()) return -MDES_ERR_INVALID_PARAM;
        // The player thread cannot wait for its own end.
        if (it->second->IsPlayerThread()) return -MDES_ERR_INVALID_PARAM;
        player = std::move(it->second);
        g_players.erase(it);
    }
    // Joined here, not when the last reference goes: a call racing on another thread may still
    // hold one, but no callback comes after this.
    player->Shutdown();
    return 0;
}

int VeskaSeekToPos(int handle, int32_t position)
{
    auto player = Find(handle);
    if (!player) return -MDES_ERR_INVALID_PARAM;
    player->Seek(position);
    return 0;
}

int VeskaChangeVolume(int handle, int volume)
{
    auto player = Find(handle);
    if (!player) return -MDES_ERR_INVALID_PARAM;
    player->SetVolume(volume);
    return 0;
}

namespace veska {

std::shared_ptr<Player> FindPlayerForTest(int handle)
{
    return Find(handle);
}

}  // namespace veska
