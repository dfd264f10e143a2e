#pragma once

#include <pthread.h>

namespace Threading {

// Thread starts of the engine. Both return 0 or the error number of the attribute setup or of
// the thread creation; a null id pointer is a caller error.
class Pthread {
public:
    typedef void* (*StartRoutine)(void*);

    // A joinable thread: the owner must join it.
    static int PthreadCreate(pthread_t* id, StartRoutine start, void* argument);
    // A detached thread: nobody joins it; it releases itself when its function ends.
    static int CreateDetachedPthread(pthread_t* id, StartRoutine start, void* argument);
};

}  // namespace Threading
