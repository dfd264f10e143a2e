/*
 * Checks Threading::Mutex in its unnamed form and in its named form, which the test shows is a
 * binary semaphore that others can open by name and which is unlinked when the object is
 * destroyed. CountWithThreeThreads is the shared stress test: three threads each add 20000 under
 * the lock, so any lost update shows as a total below 60000. The Pthread helpers are checked for
 * starting joinable and detached threads and for asserting on a null id.
 */
#include "fetchcore/support/mutex.h"
#include "fetchcore/support/thread.h"

#include <atomic>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

namespace {

// One lock and one value shared by every worker thread through a single pointer.
struct Counter {
    Threading::Mutex* lock;
    long value = 0;
};

void* AddMany(void* argument)
{
    auto* counter = static_cast<Counter*>(argument);
    for (int i = 0; i < 20000; ++i) {
        counter->lock->Lock();
        ++counter->value;
        counter->lock->UnLock();
    }
    return nullptr;
}

void CountWithThreeThreads(Threading::Mutex& lock)
{
    Counter counter{&lock};
    pthread_t threads[3];
    for (auto& t : threads) ASSERT_EQ(Threading::Pthread::PthreadCreate(&t, AddMany, &counter), 0);
    for (auto& t : threads) ASSERT_EQ(pthread_join(t, nullptr), 0);
    EXPECT_EQ(counter.value, 3 * 20000);
}

TEST(Threading, UnnamedMutexSerialisesThreads)
{
    Threading::Mutex lock;
    EXPECT_EQ(lock.Lock(), 1);
    EXPECT_EQ(lock.UnLock(), 1);
    CountWithThreeThreads(lock);
}

TEST(Threading, NamedMutexIsASharedSemaphoreRemovedWithItsObject)
{
    // The process id keeps concurrent runs apart; a leading slash and no other slash is the form
    // POSIX named semaphores take.
    const std::string name = "/tovaro-test-" + std::to_string(::getpid());
    {
        Threading::Mutex lock(name.c_str());
        CountWithThreeThreads(lock);

        // Another opener of the name sees the same binary semaphore: taken while held.
        sem_t* other = ::sem_open(name.c_str(), 0);
        ASSERT_NE(other, SEM_FAILED);
        lock.Lock();
        EXPECT_EQ(::sem_trywait(other), -1);
        lock.UnLock();
        EXPECT_EQ(::sem_trywait(other), 0);
        ::sem_post(other);
        ::sem_close(other);
    }
    EXPECT_EQ(::sem_open(name.c_str(), 0), SEM_FAILED);  // unlinked by the destructor
}

TEST(Threading, NamedMutexThatCannotBeOpenedFailsItsConstruction)
{
    // sem_open refuses a name with inner slashes, and the constructor reports that as a thrown
    // system_error.
    EXPECT_THROW(Threading::Mutex("/no/slashes/allowed/inside"), std::system_error);
}

std::atomic<int> g_detachedRan{0};

void* MarkRan(void*)
{
    g_detachedRan = 1;
    return nullptr;
}

TEST(Threading, DetachedThreadRunsOnItsOwn)
{
    pthread_t id;
    ASSERT_EQ(Threading::Pthread::CreateDetachedPthread(&id, MarkRan, nullptr), 0);
    // Polls up to 2000 times at 1 ms, about two seconds, before deciding the thread never ran.
    for (int i = 0; i < 2000 && g_detachedRan == 0; ++i) ::usleep(1000);
    EXPECT_EQ(g_detachedRan, 1);
}

TEST(ThreadingDeathTest, NullThreadIdIsACallerError)
{
    EXPECT_DEATH(Threading::Pthread::PthreadCreate(nullptr, MarkRan, nullptr), "NULL != id");
}

}  // namespace
