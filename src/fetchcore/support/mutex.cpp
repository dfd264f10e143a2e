/*
 * Wraps either a pthread mutex or a POSIX named semaphore behind one Lock/UnLock pair. m_bNamed is
 * set only by the named constructor and decides which path each call takes.
 */
#include "fetchcore/support/mutex.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>

#include "fetchcore/support/assertion.h"

namespace Threading {

Mutex::Mutex()
{
    pthread_mutex_init(&m_Mutex, nullptr);
}

Mutex::Mutex(const char* name) : m_strName(name ? name : ""), m_bNamed(true)
{
    FC_ASSERT(NULL != name);
    // m_nInitCount is already 1 here, because its default initializer runs before this body.
    m_pSemaphore = ::sem_open(name, O_CREAT, 0644, static_cast<unsigned>(m_nInitCount));
    if (m_pSemaphore == SEM_FAILED) {
        throw std::system_error(errno, std::generic_category(), "sem_open " + m_strName);
    }
}

Mutex::~Mutex()
{
    if (m_bNamed) {
        ::sem_close(m_pSemaphore);
        ::sem_unlink(m_strName.c_str());
    } else {
        pthread_mutex_destroy(&m_Mutex);
    }
}

int Mutex::Lock()
{
    if (m_bNamed) {
        // A wait cut short by a signal (EINTR) is retried.
        while (::sem_wait(m_pSemaphore) != 0 && errno == EINTR) {
        }
    } else {
        pthread_mutex_lock(&m_Mutex);
    }
    return 1;
}

int Mutex::UnLock()
{
    if (m_bNamed) {
        ::sem_post(m_pSemaphore);
    } else {
        pthread_mutex_unlock(&m_Mutex);
    }
    return 1;
}

}  // namespace Threading
