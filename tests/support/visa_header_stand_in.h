/* Stands in for a VISA header that a host includes beside Varnelo.h: the status names that
 * Varnelo.h defines, with the same values, each spelled otherwise, as such headers spell them
 * (parenthesised long constants, errors as offsets from the most negative 32-bit value). */
#ifndef VARNELO_TEST_VISA_HEADER_STAND_IN_H
#define VARNELO_TEST_VISA_HEADER_STAND_IN_H

#define _VI_ERROR (-2147483647L - 1)

#define VI_SUCCESS (0L)
#define VI_SUCCESS_TERM_CHAR (0x3FFF0005L)
#define VI_SUCCESS_MAX_CNT (0x3FFF0006L)

#define VI_ERROR_SYSTEM_ERROR (_VI_ERROR + 0x3FFF0000L)
#define VI_ERROR_INV_OBJECT (_VI_ERROR + 0x3FFF000EL)
#define VI_ERROR_RSRC_NFOUND (_VI_ERROR + 0x3FFF0011L)
#define VI_ERROR_INV_RSRC_NAME (_VI_ERROR + 0x3FFF0012L)
#define VI_ERROR_TMO (_VI_ERROR + 0x3FFF0015L)
#define VI_ERROR_IO (_VI_ERROR + 0x3FFF003EL)
#define VI_ERROR_LIBRARY_NFOUND (_VI_ERROR + 0x3FFF009EL)
#define VI_ERROR_CONN_LOST (_VI_ERROR + 0x3FFF00A6L)

#endif
