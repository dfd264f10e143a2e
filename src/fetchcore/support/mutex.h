#pragma once

#include <string>

#include <pthread.h>
#include <semaphore.h>

namespace Threading {

// A non-recursive lock: a process-local mutex, or a POSIX named semaphore with initial value 1
// that other processes can share.
class Mutex {
public:
    Mutex();
    // Opens (or creates, mode 0644) the named semaphore; throws std::system_error when it
    // cannot be opened, so a half-made lock is never used.
    explicit Mutex(const char* name);
    virtual ~Mutex();  // a named lock also removes its name from the system

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    int Lock();    // returns 1
    int UnLock();  // returns 1

private:
    int m_nInitCount = 1;
    std::string m_strName;
    bool m_bNamed = false;
    sem_t* m_pSemaphore = nullptr;
    pthread_mutex_t m_Mutex;
};

}  // namespace Threading
