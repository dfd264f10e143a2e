#pragma once
// The engine's codec and container identifiers mapped to FFmpeg's encoders and muxers.

struct AVCodec;
struct AVOutputFormat;

namespace veska {

// The muxer of a container name of the export settings, or null when the name is not one of
// the containers the engine writes (a fixed list, so no muxer with side files is reachable).
const AVOutputFormat* FindOutputFormat(const char* name);

// The encoder for a codec id of the export settings; id 0 takes the container's default.
// Null for -1, an unknown id, or an encoder this FFmpeg build lacks.
const AVCodec* FindVideoEncoder(int id, const AVOutputFormat* format);
const AVCodec* FindAudioEncoder(int id, const AVOutputFormat* format);

// Whether the id is known (-1, 0 or a listed codec); checked when the settings are stored.
bool IsKnownVideoCodec(int id);
bool IsKnownAudioCodec(int id);

}  // namespace veska
