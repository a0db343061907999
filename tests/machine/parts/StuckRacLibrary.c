/* A cell controller's client library that never connects and whose shutdown blocks until the
   test releases it: the link's thread is still closing the library when its owner lets it go. */
#include <pthread.h>

static pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t gSignal = PTHREAD_COND_INITIALIZER;
static int gReleased = 0;
static int gState = 0; /* 1: in ShutDownDll, 2: returned from it */

int ShutDownDll(void) {
    pthread_mutex_lock(&gLock);
    gState = 1;
    while (!gReleased) {
        pthread_cond_wait(&gSignal, &gLock);
    }
    gState = 2;
    pthread_mutex_unlock(&gLock);
    return 0;
}

void StuckRacRelease(void) {
    pthread_mutex_lock(&gLock);
    gReleased = 1;
    pthread_cond_broadcast(&gSignal);
    pthread_mutex_unlock(&gLock);
}

int StuckRacShutDownState(void) {
    pthread_mutex_lock(&gLock);
    const int state = gState;
    pthread_mutex_unlock(&gLock);
    return state;
}
