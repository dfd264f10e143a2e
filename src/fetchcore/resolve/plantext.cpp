/*
 * Writes a plan and its chosen streams as one compact JSON object, with ContentName and
 * ProtocolName giving the words for the enum values.
 */
#include "fetchcore/resolve/plantext.h"

#include <nlohmann/json.hpp>

namespace resolve {

const char* ContentName(StreamContent content)
{
    switch (content) {
        case StreamContent::Muxed:
            return "muxed";
        case StreamContent::VideoOnly:
            return "video";
        case StreamContent::AudioOnly:
            return "audio";
    }
    // Reached only for a value outside the listed enumerators, which is written as "muxed".
    return "muxed";
}

const char* ProtocolName(StreamProtocol protocol)
{
    switch (protocol) {
        case StreamProtocol::Http:
            return "http";
        case StreamProtocol::Hls:
            return "hls";
        case StreamProtocol::Dash:
            return "dash";
        case StreamProtocol::Other:
            return "other";
    }
    // Reached only for a value outside the listed enumerators, which is written as "other".
    return "other";
}

std::string PlanText(const MediaPlan& plan, const StreamChoice& choice)
{
    nlohmann::json streams = nlohmann::json::array();
    // Only the chosen streams are written, one object each, in the choice's order.
    for (const MediaStream& s : choice.streams) {
        streams.push_back({{"id", s.id},
                           {"protocol", ProtocolName(s.protocol)},
                           {"content", ContentName(s.content)},
                           {"container", s.container},
                           {"vcodec", s.videoCodec},
                           {"acodec", s.audioCodec},
                           {"width", s.width},
                           {"height", s.height},
                           {"tbr", s.bitrateKbps},
                           {"size", s.size},
                           {"size_estimated", s.sizeEstimated}});
    }
    const nlohmann::json text = {{"source", PlanSourceName(plan.source)},
                                 {"title", plan.title},
                                 {"thumbnail", plan.thumbnailUrl},
                                 {"duration", plan.durationSec},
                                 {"streams", streams}};
    // An indent of -1 writes no line breaks, false leaves non-ASCII characters unescaped, and
    // replace puts U+FFFD where the bytes are not valid UTF-8 instead of throwing.
    return text.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace resolve
