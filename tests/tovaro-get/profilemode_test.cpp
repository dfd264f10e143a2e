// tovaro-get --list-profiles, run as a program.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

std::string RunTovaroGet(const std::string& arguments, int* status)
{
    std::string output;
    FILE* pipe =
        popen((std::string(TOVARO_GET_BINARY) + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe) return output;
    char buffer[1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    *status = pclose(pipe);
    return output;
}

}  // namespace

TEST(ProfileMode, ListsEveryShippedProfile)
{
    int status = -1;
    const std::string out = RunTovaroGet("--list-profiles", &status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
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

TEST(ProfileMode, ListProfilesTakesNoOtherArguments)
{
    int status = -1;
    RunTovaroGet("--list-profiles http://example.invalid/", &status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
}
