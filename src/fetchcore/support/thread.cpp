/*
 * Starts POSIX threads through one helper that builds an attribute object with the requested
 * detach state, creates the thread and destroys the attributes whatever the outcome.
 */
#include "fetchcore/support/thread.h"

#include "fetchcore/support/assertion.h"

namespace Threading {

namespace {

int Start(pthread_t* id, Pthread::StartRoutine start, void* argument, int detachState)
{
    FC_ASSERT(NULL != id);
    pthread_attr_t attributes;
    int result = pthread_attr_init(&attributes);
    if (result != 0) return result;
    result = pthread_attr_setdetachstate(&attributes, detachState);
    if (result == 0) result = pthread_create(id, &attributes, start, argument);
    // Destroying the attributes after pthread_create does not affect the running thread, and it is
    // also needed when the detach-state call failed.
    pthread_attr_destroy(&attributes);
    return result;
}

}  // namespace

int Pthread::PthreadCreate(pthread_t* id, StartRoutine start, void* argument)
{
    return Start(id, start, argument, PTHREAD_CREATE_JOINABLE);
}

int Pthread::CreateDetachedPthread(pthread_t* id, StartRoutine start, void* argument)
{
    return Start(id, start, argument, PTHREAD_CREATE_DETACHED);
}

}  // namespace Threading
