// tovaro-get --list-profiles, run as a program.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program.h"
#include "sandbox.h"

namespace {

// Runs tovaro-get with the arguments; its exit status goes to status, and its standard output
// is returned.
std::string RunTovaroGet(const std::vector<std::string>& arguments, int* status)
{
    // Standard output goes to a file inside a sandbox and standard error to /dev/null. The whole
    // output file is then read back in binary mode.
    testsupport::Sandbox sandbox("tovaro-get-profiles");
    const std::string out = sandbox.Path("out");
    *status = testsupport::RunProgram(TOVARO_GET_BINARY, arguments, {out, "/dev/null"});
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The output is split at '\n'. A final line without a newline is still taken, because find returns
// npos. Each line must have exactly three tab-separated fields, and the names must match in this
// order.
TEST(ProfileMode, ListsEveryShippedProfile)
{
    int status = -1;
    const std::string out = RunTovaroGet({"--list-profiles"}, &status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> names;
    size_t start = 0;
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        names.push_back(line.substr(0, line.find('\t')));
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 2) << line;
        start = end == std::string::npos ? out.size() : end + 1;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"mp4", "mov", "mkv", "webm", "avi", "flv", "3gp",
                                               "mp3", "m4a"}));
    EXPECT_NE(out.find("webm\twebm\tWebM video (VP8/Vorbis)\n"), std::string::npos);
}

// --list-profiles combined with an address is a usage error, status 2.
TEST(ProfileMode, ListProfilesTakesNoOtherArguments)
{
    int status = -1;
    RunTovaroGet({"--list-profiles", "http://example.invalid/"}, &status);
    EXPECT_EQ(status, 2);
}
