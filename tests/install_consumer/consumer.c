/*
 * Builds against the installed header and exits 0 when Your_Functions_Here(3) returns 3.
 */
#include <Varnelo.h>

int main(void) { return Your_Functions_Here(3) == 3 ? 0 : 1; }
