#pragma once
// The YouTube video that the sites embedding a YouTube player hand over in the site tests: id
// "abc", answered by the information service with tests/fixtures/youtube/
// info-three-signed-formats.txt.

#include <string>

#include "tests/fetchcore/parser/cannedparser.h"

namespace testing_parser {

const char* const kHandoverInfo = "http://www.youtube.com/get_video_info?video_id=abc";
const char* const kHandoverInfoFile = "youtube/info-three-signed-formats.txt";
const char* const kHandoverTitle = "Tom & Jerry";
const char* const kHandoverImage = "http://i.example/vi/abc/default.jpg";
const char* const kHandoverVideo =
    "http://media.example/videoplayback?itag=22&id=x&signature=SIG22";

inline CannedReply HandoverReply()
{
    return CannedReply{Fixture(kHandoverInfoFile)};
}

}  // namespace testing_parser
