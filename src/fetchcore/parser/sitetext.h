#pragma once

#include <string>

// Text helpers shared by the parsers: the address clean-up, the filling of
// patterns that name a key or a quality, and the watch address handed to the YouTube logic.
namespace sitetext {

// Sites escape "/" as "\/" in their player scripts, and a "+" that percent-decoding turned into
// a blank belongs in the address as "+": replaces every "\/" by "/", then every " " by "+".
std::string Unescape(std::string text);

// The pattern with its one "%s" replaced by value, cut at 255 bytes like every pattern buffer
// of the parsers.
std::string FillPattern(const char* pattern, const std::string& value);

// "http://www.youtube.com/watch?v=" + id: what a site that embeds a YouTube player hands to
// VideoParser::ParseYoutube.
std::string YoutubeWatchUrl(const std::string& id);

}  // namespace sitetext
