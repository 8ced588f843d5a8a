/* Compiled apart from takes_frame, so that the compiler cannot see that its array goes unused. */
#include <stddef.h>

void keep_bytes(char *bytes, size_t count);

void keep_bytes(char *bytes, size_t count) { bytes[count - 1] = 0; }
