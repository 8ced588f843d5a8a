/* The public header from C, linked against the shared library. */
#include <stddef.h>
#include <stdio.h>

#include "Varnelo.h"

/* Each failed check returns its own code, so the exit status names the first one that failed. */
int main(void) {
    unsigned long handle = 0;
    if (Your_Functions_Here(-7) != -7) return 1;
    if (sizeof(DataHead) != 512 || offsetof(DataHead, PointNumber) != 504) return 2;
    if (Close(&handle) != -1) return 3;
    if (ClearBuf(0) != -1) return 4;
    /* With handle 0, GetData is expected to return 0, unlike the other calls here, which return
       -1. */
    if (GetData(0, 1, NULL, NULL) != 0) return 5;
    if (SetWaveForm(0, 0) != -1 || QueryAcquireMdepth(0, NULL) != -1) return 6;
    puts("the header works from C");
    return 0;
}
