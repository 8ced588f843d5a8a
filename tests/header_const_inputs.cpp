// The same host in C++, where a string literal cannot be passed for a char * parameter.
#include "header_const_inputs.c"
