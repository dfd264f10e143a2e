#pragma once

#include <string>
#include <vector>

namespace veska {

// Copies the first video stream and the last audio stream found in the inputs (local files,
// opened through the file protocol and the container whitelist) into one new file without
// re-encoding: MP4 with its index in front when every codec fits MP4 (ADTS sound gets its
// bit-stream filter from the muxer), else Matroska. Written under a hidden name beside
// outputStem and renamed to outputStem + ".mp4" or ".mkv" only when complete; an existing file
// of that name is never replaced. 0 with path set, or a negative engine code.
int CopyStreams(const std::vector<std::string>& inputs, const std::string& outputStem,
                std::string& path);

}  // namespace veska
