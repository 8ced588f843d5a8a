#include "Varnelo.h"

// A sample export beside the instrument functions: it hands its argument back.
extern "C" int Your_Functions_Here(int x) { return x; }
