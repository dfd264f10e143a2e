#pragma once
// The media plan: what a page address resolves to, whichever path resolved it (a site parser of
// the site table, the external resolver program, or the built-in page reader). Everything after
// resolution (format choice, the file and stream downloads, the task manager and the window)
// reads this one record; no path hands on anything beside it.
//
// Qt-free. Text is UTF-8. A plan is built on the request's worker thread and read there; the
// parts the task manager sees cross the library boundary as the JSON text of code 20
// (docs/formats/media-plan.md), never as this C++ record.

#include <cstdint>
#include <string>
#include <vector>

namespace resolve {

// Which path produced a plan. The user reads it as words (PlanSourceName): the row's tool tip.
enum class PlanSource {
    SiteTable,  // "site table": a parser of the fixed site table
    External,   // "yt-dlp": the external resolver program
    Page,       // "page": the built-in reader of the page (or a direct media answer)
};

// How a stream's bytes are fetched.
enum class StreamProtocol {
    Http,   // one file over HTTP(S), fetched in ranges
    Hls,    // an HLS playlist (master or media)
    Dash,   // a DASH manifest (MPD)
    Other,  // a protocol no engine path fetches (kept for listings; never chosen)
};

// What a stream carries.
enum class StreamContent {
    Muxed,      // video and audio together (also: only one of them, with the other unknown)
    VideoOnly,  // pictures without sound: fetched with an AudioOnly stream and merged
    AudioOnly,  // sound without pictures
};

struct HttpHeader {
    std::string name;  // "Referer", "User-Agent", ...; never "Cookie" (see MediaStream::cookies)
    std::string value;
};

// One format the page offers. Every address is http or https; a reader drops any other.
struct MediaStream {
    std::string id;  // unique within its plan: the resolver's format id, else one we assign
    std::string url;
    StreamProtocol protocol = StreamProtocol::Http;
    StreamContent content = StreamContent::Muxed;
    // For Hls and Dash: the rendition of the manifest this format stands for (an MPD
    // Representation id, a variant's address); empty: the stream reader picks by the task's
    // FormatRule when it reads the manifest (master playlist variants, MPD representations).
    std::string rendition;
    // Sent on every request of the task that fetches this stream (and its thumbnail), through
    // the engine's proxy. Secrets: cookies, and any header the page's resolver supplies, stay in
    // memory and in the task's resume record; never in a log, the history or code 20's text.
    std::vector<HttpHeader> headers;
    std::string cookies;  // a Cookie header's value ("a=1; b=2"); empty for none

    std::string container;   // file extension without the dot ("mp4", "webm", "ts"); "" unknown
    std::string videoCodec;  // e.g. "avc1.64001f"; "" none or unknown (see content)
    std::string audioCodec;  // e.g. "mp4a.40.2"
    int width = 0;           // picture size in pixels; 0 unknown
    int height = 0;
    double bitrateKbps = 0;      // total bit rate in kbit/s; 0 unknown
    uint64_t size = 0;           // bytes; 0 unknown
    bool sizeEstimated = false;  // size is the resolver's estimate, not the server's
    bool drm = false;            // protected: never chosen
};

// The words the user reads for a source: "site table", "yt-dlp" or "page".
const char* PlanSourceName(PlanSource source);

// True for an absolute http or https address (scheme in any letter case) with a host; every
// address a plan carries passes this.
bool IsHttpAddress(const std::string& url);

struct MediaStream;
// The request header lines of a stream ("Name: value\r\n" each), its Cookie line included
// when withCookies; "" for a stream without any.
std::string RequestLines(const MediaStream& stream, bool withCookies);

// The host of an http(s) address in lower case, without user, port or brackets; "" for none.
std::string HostOf(const std::string& url);

struct MediaPlan {
    PlanSource source = PlanSource::SiteTable;
    std::string pageUrl;       // the address the user gave
    std::string title;         // "" unknown; a title never chooses a folder
    std::string thumbnailUrl;  // http(s) or ""
    double durationSec = 0;    // 0 unknown
    // Every format the path found, usable or not (a DRM or unknown-protocol format stays here
    // so that a listing can show it and a refusal can say why); the choice filters.
    std::vector<MediaStream> formats;
};

// Which format a task wants. The task manager asks for Best with the conversion profile's
// picture size (0 x 0 for the original format); tovaro-get's --format gives the other kinds.
struct FormatRule {
    enum Kind {
        Best,      // minWidth/minHeight 0: the highest picture, then bit rate, muxed preferred at
                   // equal size; else the smallest picture at least that large (the best when
                   // none is), so nothing is fetched only to be scaled down
        Smallest,  // the smallest picture of all
        ById,      // exactly the format with this id; a video-only one gets the best audio
    };
    Kind kind = Best;
    int minWidth = 0;
    int minHeight = 0;
    std::string id;
};

// The streams one task fetches: one stream (muxed, or a lone video-only or audio-only one when
// nothing pairs it), or one VideoOnly and one AudioOnly stream (video first), or nothing with
// the reason in words ("only DRM-protected formats", ...).
struct StreamChoice {
    std::vector<MediaStream> streams;
    std::string reason;
};

}  // namespace resolve
