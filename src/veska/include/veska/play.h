#pragma once
// The media engine's playback surface: a player plays one media entry of a timeline.
//
// Results: 0 or positive is success; a negative value is an engine error code (veska/errors.h).
// Positions and durations are milliseconds from the start of the media; volume is 0..100.
//
// Threads. Every function may be called from any thread, except as said at VeskaDestroy. Each
// player decodes and presents on a thread of its own (the player thread); the event callback and
// the frame sink are called on that thread only, never two at once for one player, and never
// after VeskaDestroy has returned. The sound goes to the default audio device (SDL2; with
// SDL_AUDIODRIVER=dummy a silent device that still keeps time). When no device can be opened,
// or the media has no sound, the pictures follow the system clock and playback runs the same.

#include <cstdint>

#include "veska/mdes.h"
#include "veska/veska_export.h"

// What a playback event reports (tagMdesEvent::nKind). No other kinds are sent.
enum tagMdesEventKind : int32_t {
    MDES_EVENT_POSITION = 1,  // the position, about every 100 ms while playing
    MDES_EVENT_SEEKED = 2,    // the position of the first picture after a seek
    MDES_EVENT_END = 3,       // played to the end; the player waits (VeskaPlay starts again at 0)
    MDES_EVENT_ERROR = 5,     // reading or decoding failed; the player waits as at the end
};

// One playback event, passed to the event callback; valid only during the call.
struct tagMdesEvent {
    int32_t nStatus;     // 0; other values are not sent
    int32_t nKind;       // tagMdesEventKind
    uint32_t nPosition;  // milliseconds, 0..duration
    int64_t llDuration;  // the media's duration in milliseconds
};

// Called on the player thread. The result is ignored (callers return 0). The callback must not
// call VeskaDestroy for its own player; every other call is allowed.
typedef int (*MdesEventCallback)(tagMdesEvent* event, void* user);

// Called on the player thread with each picture that is due, converted to RGB32 (32-bit words
// 0xffRRGGBB in the machine's byte order, rows stride bytes apart) and scaled to fit into the
// player's width x height with its display aspect kept. The pixels are valid only during the call.
typedef void (*MdesFrameSink)(void* surface, const unsigned char* pixels, int width, int height,
                              int stride);

// The creation record of a player.
struct tagMdesPlayInfo {
    void* pTimeline;              // the timeline holding the media
    int32_t nMediaID;             // the media entry to play; the engine copies what it needs
    int32_t nReserved;            // 0
    int32_t nWidth;               // the largest picture the sink wants; <= 0: the media's own size
    int32_t nHeight;              //
    MdesEventCallback pCallback;  // may be null
    void* pUser;                  // handed to the callback
    void* pSurface;               // handed to the frame sink
    MdesFrameSink pFrameSink;     // may be null: pictures are decoded and timed but not converted
};

extern "C" {

// Opens the media and creates a paused player: 0 and the handle (> 0) written, or a negative code
// (-MDES_ERR_INVALID_FILE_ID for an unknown media id, -MDES_ERR_OPEN_FILE for a file that cannot
// be opened or decoded). A failed creation leaves no thread behind. The media entry may be removed
// from the timeline afterwards; the player keeps playing its file.
VESKA_EXPORT int VeskaCreate(tagMdesPlayInfo* info, int* handle);
// Starts or continues playback; after the end, starts again from 0.
VESKA_EXPORT int VeskaPlay(int handle);
// Holds the position; the picture stays.
VESKA_EXPORT int VeskaPause(int handle);
// Stops the player thread, closes the sound and frees the player; no callback reaches the caller
// after it returns. Not from inside the player's own callback or sink: that returns
// -MDES_ERR_INVALID_PARAM and changes nothing.
VESKA_EXPORT int VeskaDestroy(int handle);
// Playback continues from the position (clamped to 0..duration); a paused player shows the
// picture there and stays paused. A MDES_EVENT_SEEKED event reports where it landed.
VESKA_EXPORT int VeskaSeekToPos(int handle, int32_t position);
// 0 (silent) .. 100 (as decoded); values outside are clamped.
VESKA_EXPORT int VeskaChangeVolume(int handle, int volume);

}  // extern "C"
