#pragma once
// Base of the engine's network tests: a fixture server on loopback that is both the engine's
// proxy and the environment's proxy, so every request of a test ends there.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fetchcore/download_inf.h"
#include "fetchcore/net/webrequest.h"
#include "fixtureserver.h"
#include "records.h"
#include "sandbox.h"

namespace testnet {

inline tagProxyParam ProxyTo(int port, const char* user = "", const char* password = "")
{
    return testsupport::ProxyRecord("127.0.0.1", port, user, password);
}

inline tagProxyParam NoProxy()
{
    tagProxyParam proxy{};
    proxy.nProxyType = -1;
    return proxy;
}

// Waits up to `limit` for the condition; true when it became true.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A loopback port that only counts the connections made to it (a stand-in for a local
// service of another protocol).
class Listener {
public:
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(m_fd); }
    int Port() const { return m_port; }
    int Connections()
    {
        int n = 0;
        for (int fd; (fd = ::accept(m_fd, nullptr, nullptr)) >= 0; ++n) ::close(fd);
        return n;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        curl_global_init(CURL_GLOBAL_ALL);
        ASSERT_TRUE(server.Start());
        server.ConfineEnvironment();
        const tagProxyParam proxy = ProxyTo(server.Port());
        System::Net::WebRequest::SetProxy(&proxy);
        dir = testsupport::Sandbox::Make("fetchcore");
        ASSERT_FALSE(dir.empty());
    }

    void TearDown() override
    {
        server.Stop();
        testsupport::Sandbox::Remove(dir);
    }

    // An address only the proxy can answer: the .test domain never resolves.
    static std::string Remote(const std::string& path)
    {
        return "http://files.fixture.test" + path;
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    fixtures::FixtureServer server;
    std::string dir;
};

}  // namespace testnet
