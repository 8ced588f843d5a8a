// The same host in C++, where Varnelo.h's names are constants rather than enumerators.
#include "header_order_check.c"
