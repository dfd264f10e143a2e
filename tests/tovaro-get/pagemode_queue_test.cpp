// tovaro-get URL... (the page form through CDown), run as a program against the fixture server.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QString>

#include "fixtureserver.h"
#include "program.h"
#include "sandbox.h"

namespace {

// Builds the watch address for video id "v" followed by n; SetUp serves information and thumbnail
// routes only for n from 1 to 3.
std::string Page(int n)
{
    return "http://www.youtube.com/watch?v=v" + std::to_string(n);
}

// The task key is the upper-case hexadecimal MD5 of the exact address string. The program prints
// it as the first field of each event line and writes it into the history's MD5Code elements.
std::string Key(const std::string& url)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(url), QCryptographicHash::Md5)
        .toHex()
        .toUpper()
        .toStdString();
}

// One event line from standard output, split at tabs. code stays 0 when its field is missing or
// not a number, because atoi returns 0 then.
struct Line {
    std::string key;
    int code = 0;
    std::string value;
    std::string text;
};

class PageQueueTest : public ::testing::Test {
protected:
    // Every video id gets its own information and thumbnail route. There is only one videoplayback
    // route, so every task downloads the same generated body (seed 11, 300000 bytes), which
    // GeneratedBody can rebuild for comparison.
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        server.ConfineEnvironment();
        dir = testsupport::Sandbox::Make("tovaro-get-queue");
        ASSERT_FALSE(dir.empty());
        for (int n = 1; n <= 3; ++n) {
            fixtures::Route info;
            info.key = "http://www.youtube.com/get_video_info?video_id=v" + std::to_string(n);
            info.Body(fixtures::VideoInfoAnswer("v" + std::to_string(n)));
            ASSERT_TRUE(server.SetRoute(info));
            fixtures::Route thumb;
            thumb.key = "http://i.example/vi/v" + std::to_string(n) + "/default.jpg";
            thumb.Body("jpeg");
            ASSERT_TRUE(server.SetRoute(thumb));
        }
        ServeVideo(0);
    }
    void TearDown() override
    {
        server.Stop();
        testsupport::Sandbox::Remove(dir);
    }

    // Tests call this again to change the rate of the single video route between runs. The
    // interrupt test uses 30000 so that 300000 bytes take about ten seconds.
    void ServeVideo(int64_t rate)
    {
        fixtures::Route video;
        video.key = "http://media.example/videoplayback";
        video.seed = 11;
        video.size = 300000;
        video.rate = rate;
        ASSERT_TRUE(server.SetRoute(video));
    }

    // The data folder, save folder, history and proxy are the same for every run in a test. That
    // is why a second Run in one test sees the first run's history. The extra arguments come after
    // these options, so page addresses are placed last.
    std::vector<std::string> Args(std::vector<std::string> extra)
    {
        std::vector<std::string> args = {"--data",    dir + "/data",
                                         "--save-to", dir + "/out",
                                         "--history", dir + "/history.xml",
                                         "--proxy",   "127.0.0.1:" + std::to_string(server.Port())};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // Starts the program with standard output into a file.
    pid_t Start(const std::vector<std::string>& args)
    {
        return testsupport::StartProgram(TOVARO_GET_BINARY, args, {dir + "/stdout", ""});
    }
    static int Wait(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        return testsupport::WaitProgram(pid, limit);
    }

    int Run(const std::vector<std::string>& args) { return Wait(Start(Args(args))); }

    // The whole stdout file is read again on each call, so a test can poll it while the program is
    // still running. The last getline takes the rest of the line, so text keeps any further tabs.
    // Fields that are missing stay empty.
    std::vector<Line> Events()
    {
        std::vector<Line> lines;
        std::istringstream in(fixtures::ReadFile(dir + "/stdout"));
        for (std::string text; std::getline(in, text);) {
            Line line;
            std::istringstream fields(text);
            std::string code;
            std::getline(fields, line.key, '\t');
            std::getline(fields, code, '\t');
            std::getline(fields, line.value, '\t');
            std::getline(fields, line.text);
            line.code = std::atoi(code.c_str());
            lines.push_back(line);
        }
        return lines;
    }

    // Codes appear in the order the program printed them. The vector is empty when the key never
    // appears.
    std::vector<int> Codes(const std::string& key)
    {
        std::vector<int> codes;
        for (const Line& l : Events())
            if (l.key == key) codes.push_back(l.code);
        return codes;
    }

    fixtures::FixtureServer server;
    std::string dir;
};

TEST_F(PageQueueTest, DownloadsThroughTheQueueAndReportsEveryEvent)
{
    // With --max 1 and Page(1) given twice, the run must still finish with status 0.
    EXPECT_EQ(Run({"--max", "1", "--events", Page(1), Page(2), Page(1)}), 0);
    const std::string video = server.GeneratedBody(11, 300000);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const std::vector<int> codes = Codes(Key(Page(n)));
        ASSERT_FALSE(codes.empty());
        // The first line for each key carries the title (code 8) and the last line marks the
        // finished download (code 4).
        EXPECT_EQ(codes.front(), 8);
        EXPECT_EQ(codes.back(), 4);
        // An address without an extension gives the engine's default, flv.
        EXPECT_EQ(fixtures::ReadFile(dir + "/out/Clip v" + std::to_string(n) + ".flv"), video);
    }
    // The checks cover every line, whatever its key. Code 8 text starts with the fixture title
    // "Clip v", code 13's value is the served size of 300000, and codes 5, 6 and 13 carry no text.
    for (const Line& l : Events()) {
        if (l.code == 8) {
            EXPECT_EQ(l.text.substr(0, 6), "Clip v");
        }
        if (l.code == 13) {
            EXPECT_EQ(l.value, "300000");
        }
        if (l.code == 6 || l.code == 5 || l.code == 13) {
            EXPECT_TRUE(l.text.empty());
        }
    }
    // The history holds both tasks (the address given twice is one task).
    const std::string history = fixtures::ReadFile(dir + "/history.xml");
    EXPECT_NE(history.find("<MD5Code>" + Key(Page(1)) + "</MD5Code>"), std::string::npos);
    EXPECT_NE(history.find("<MD5Code>" + Key(Page(2)) + "</MD5Code>"), std::string::npos);
    // Page(3) was not given to this run, so finding its key would mean the history holds tasks
    // that were never asked for.
    EXPECT_EQ(history.find("<MD5Code>" + Key(Page(3)) + "</MD5Code>"), std::string::npos);

    // A later run keeps the earlier records.
    EXPECT_EQ(Run({"--info-only", "--events", Page(3)}), 0);
    // The --info-only run on Page(3) must add its record without dropping the two written by the
    // first run.
    const std::string after = fixtures::ReadFile(dir + "/history.xml");
    for (int n = 1; n <= 3; ++n)
        EXPECT_NE(after.find("<MD5Code>" + Key(Page(n)) + "</MD5Code>"), std::string::npos) << n;
}

TEST_F(PageQueueTest, InformationOnlyEndsWithTheThumbnail)
{
    // --info-only must stop each task at the thumbnail. The server log then proves that no request
    // reached the video route.
    EXPECT_EQ(Run({"--info-only", "--max", "1", "--events", Page(1), Page(2)}), 0);
    for (int n = 1; n <= 2; ++n) {
        const std::vector<int> codes = Codes(Key(Page(n)));
        ASSERT_FALSE(codes.empty()) << n;
        EXPECT_EQ(codes.back(), 9) << n;
    }
    for (const fixtures::LogEntry& e : server.Log())
        EXPECT_EQ(e.url.find("videoplayback"), std::string::npos) << e.url;
}

TEST_F(PageQueueTest, FailuresGiveStatusOne)
{
    fixtures::Route missing;
    missing.key = "http://www.youtube.com/get_video_info?video_id=v2";
    missing.status = 404;
    ASSERT_TRUE(server.SetRoute(missing));
    EXPECT_EQ(Run({"--events", "http://x", Page(1), Page(2)}), 1);
    EXPECT_EQ(Codes(Key("http://x")), std::vector<int>{7});  // refused at once
    EXPECT_EQ(Codes(Key(Page(1))).back(), 4);
    EXPECT_EQ(Codes(Key(Page(2))).back(), 7);
    // A proxy that is not host:port and an unknown profile are usage errors with status 2. They
    // differ from the status 1 given for failed tasks.
    EXPECT_EQ(Run({"--proxy", "nonsense", Page(1)}), 2);
    EXPECT_EQ(Run({"--profile", "wmv", Page(1)}), 2);
}

TEST_F(PageQueueTest, InterruptStopsAndKeepsTheHistory)
{
    ServeVideo(30000);  // ten seconds for the whole file
    const pid_t pid = Start(Args({"--events", Page(1)}));
    // The loop polls every 20 ms, for at most 30 s, until at least three events exist for the key.
    // Only then is SIGINT sent, so the download has started before it is interrupted.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Codes(Key(Page(1))).size() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(Codes(Key(Page(1))).size(), 3u);
    ::kill(pid, SIGINT);
    EXPECT_EQ(Wait(pid, std::chrono::seconds(20)), 1);
    const std::vector<int> codes = Codes(Key(Page(1)));
    // An interrupted task must never report code 4, yet its key must already be in the history.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 4), 0);
    EXPECT_NE(fixtures::ReadFile(dir + "/history.xml").find(Key(Page(1))), std::string::npos);

    // Run again, the task ends with the whole file.
    ServeVideo(0);
    EXPECT_EQ(Run({"--events", Page(1)}), 0);
    const std::string video = server.GeneratedBody(11, 300000);
    EXPECT_EQ(fixtures::ReadFile(dir + "/out/Clip v1.flv"), video);
}

}  // namespace
