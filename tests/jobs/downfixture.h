/*
 * Gives each test a fresh fake engine and a CDown built by make(). The CDown's state callback is
 * relay(), with the fixture as owner, so every code the CDown passes on is stored in m_events
 * along with the thread that delivered it. Tests read these records back through events() and
 * codes(), which copy them under the same mutex because deliveries may come from other threads.
 * TearDown destroys the CDown before resetting the engine, since reset() deletes the engine's
 * requests and no request may still be in use.
 */
#pragma once
// A CDown on the fake engine, with a recorder for the events relayed to the main program.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QTemporaryDir>

#include "fakeengine/fakeengine.h"
#include "jobs/down.h"

// One relayed call: value is 0 and text is empty when the payload or its text is null.
struct Event {
    std::string key;
    int code;
    double value;
    std::string text;
    std::thread::id thread;
};

class DownFixture : public ::testing::Test {
protected:
    void SetUp() override { fake::Engine::instance().reset(); }
    void TearDown() override
    {
        down.reset();
        fake::Engine::instance().reset();
    }

    CDown& make(int max, const QString& history = QString())
    {
        tagDownInfo info;
        info.pfnStateCallback = &DownFixture::relay;
        info.strHistoryFile = history;
        info.strDataPath = dir.path();
        info.nMaxDownload = max;
        info.pfnCopyStreams = copier;
        // This replaces and destroys any earlier CDown; copier must be set before make() to reach
        // the new one.
        down = std::make_unique<CDown>(&info, this);
        return *down;
    }

    static std::string key(const QString& url) { return CDown::GetURLToMD5(url).toStdString(); }

    std::vector<Event> events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

    // Codes relayed for a key, in order.
    std::vector<int> codes(const std::string& k)
    {
        std::vector<int> out;
        for (const Event& e : events())
            if (e.key == k) out.push_back(e.code);
        return out;
    }

    static QStringList keys(std::initializer_list<const char*> urls)
    {
        QStringList out;
        for (const char* u : urls) out << CDown::GetURLToMD5(u);
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<CDown> down;
    StreamCopyFunc copier = nullptr;  // the merge of stream parts make() gives CDown

private:
    static int relay(void* owner, const char* key, int code, const void* payload)
    {
        auto* self = static_cast<DownFixture*>(owner);
        const auto* p = static_cast<const tagStatePayload*>(payload);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        // A std::string is built from key, so key must not be null.
        self->m_events.push_back({key, code, p ? p->dValue : 0, p && p->szText ? p->szText : "",
                                  std::this_thread::get_id()});
        return 0;
    }

    std::mutex m_mutex;  // guards m_events
    std::vector<Event> m_events;
};
