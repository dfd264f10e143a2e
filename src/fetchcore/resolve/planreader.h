#pragma once
// The reader of the external resolver's answer: the JSON object it prints for one page
// (title, thumbnail, duration, formats with their addresses, protocols, codecs, sizes, headers
// and cookies) made into a media plan. Pure and Qt-free: no I/O, any thread.
//
// The answer is outside input: it is parsed without exceptions, every address must be http or
// https (a format with another keeps no address and is never chosen), a thumbnail with another
// is dropped, numbers out of range count as unknown, and header lines that could split a
// request (line breaks, a name that is not a token) are dropped.

#include <string>

#include "fetchcore/resolve/mediaplan.h"

namespace resolve {

// True with plan filled (source External, pageUrl as given) when text is a JSON object with a
// title, an address or formats; false with reason in words otherwise ("yt-dlp's answer is not
// JSON", ...). A plan may have no formats; the choice then says why.
bool ReadExternalPlan(const std::string& text, const std::string& pageUrl, MediaPlan& plan,
                      std::string& reason);

// The Cookie header value of a cookie text as the resolver writes it ("a=1; Domain=.x.test;
// Path=/; b=2"): the name=value pairs without their attributes, "a=1; b=2".
std::string CookieHeaderValue(const std::string& text);

}  // namespace resolve
