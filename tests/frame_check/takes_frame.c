/* One function whose locals take FRAME_BYTES bytes of stack, for the stack frame check to find. */
#include <stddef.h>

void keep_bytes(char *bytes, size_t count);
void takes_frame(void);

void takes_frame(void) {
    char bytes[FRAME_BYTES];
    keep_bytes(bytes, sizeof bytes);
}
