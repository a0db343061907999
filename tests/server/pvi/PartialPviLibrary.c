/* A PVI library that lacks every entry point after the first: the binding must report the first
   missing name by its position. */
#include <stdint.h>

int32_t PviInitialize(int32_t timeout, int32_t retry, const char* text, void* reserved) {
    (void)timeout;
    (void)retry;
    (void)text;
    (void)reserved;
    return 0;
}
