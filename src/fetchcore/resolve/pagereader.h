#pragma once
// The built-in page reader: what one answer to a page address offers, without any site's
// knowledge. A media answer is itself the stream (a file by its Content-Type video/* or
// audio/*, an HLS playlist or a DASH manifest by its type or first bytes); an HTML page offers
// its Open Graph video, its <video> elements, its JSON-LD VideoObject and its Twitter player
// stream, with the title from og:title (else <title>) and the picture from og:image.
//
// Pure and Qt-free: no I/O, any thread. Page text is outside input: every address it names is
// resolved against the page (and its <base href>) and kept only when it is http or https.

#include <string>

#include "fetchcore/resolve/mediaplan.h"

namespace resolve {

// The protocol of an answer that is itself a stream, judged by its Content-Type (any case,
// parameters allowed) and its first bytes; false for anything else (a page).
bool IsMediaAnswer(const std::string& contentType, const std::string& firstBytes,
                   StreamProtocol& protocol, StreamContent& content);

// The plan of a media answer at url: one format, titled after the address's file name.
MediaPlan DirectPlan(const std::string& url, const std::string& contentType,
                     StreamProtocol protocol, StreamContent content);

// The plan of an HTML page fetched from pageUrl (the address after redirects). Formats in the
// page's order, each address once; empty formats when the page names no video.
MediaPlan ReadPage(const std::string& pageUrl, const std::string& html);

// ref resolved against base (RFC 3986); "" when the result is not an http or https address.
std::string ResolveAddress(const std::string& base, const std::string& ref);

// An ISO 8601 duration ("PT1H2M3.5S", "P1DT2H") in seconds; 0 when it is not one.
double IsoDurationSeconds(const std::string& text);

}  // namespace resolve
