/* A host that includes Varnelo.h and a VISA header in one program. Both name the status codes, the
 * VISA header with macros spelled its own way; in either order this must compile without a
 * warning, and its targets (C89, C11 and C++, each order) are built with warnings as errors.
 * VARNELO_TEST_VARNELO_FIRST selects the order; VARNELO_TEST_ALONE makes a host of Varnelo.h alone
 * that uses none of the names, which must not be warned of them either. */
/* The order of the two is what this test is about. */
/* clang-format off */
#if defined(VARNELO_TEST_VARNELO_FIRST) || defined(VARNELO_TEST_ALONE)
#include "Varnelo.h"
#else
#include "support/visa_header_stand_in.h"
#include "Varnelo.h"
#endif
/* clang-format on */

/* clang-format off */
#define VARNELO_TEST_STATUSES(X)                                                                                \
    X(VI_SUCCESS) X(VI_SUCCESS_TERM_CHAR) X(VI_SUCCESS_MAX_CNT) X(VI_ERROR_SYSTEM_ERROR) X(VI_ERROR_INV_OBJECT) \
    X(VI_ERROR_RSRC_NFOUND) X(VI_ERROR_INV_RSRC_NAME) X(VI_ERROR_TMO) X(VI_ERROR_IO) X(VI_ERROR_LIBRARY_NFOUND) \
    X(VI_ERROR_CONN_LOST)
/* clang-format on */

#ifdef VARNELO_TEST_VARNELO_FIRST
/* Varnelo.h's values, taken before the VISA header takes the names: they must be its values. */
#define VARNELO_TEST_TAKE(name) varnelo_##name = name,
enum { VARNELO_TEST_STATUSES(VARNELO_TEST_TAKE) varnelo_taken_end };
#include "support/visa_header_stand_in.h"
#define VARNELO_TEST_SAME(name) typedef char varnelo_same_##name[varnelo_##name == (name) ? 1 : -1];
VARNELO_TEST_STATUSES(VARNELO_TEST_SAME)
#endif

#ifndef VARNELO_TEST_ALONE
/* The names as a host uses them on a result: as case labels and in comparisons with an int. */
int varnelo_header_order_kind(int status);

int varnelo_header_order_kind(int status) {
    switch (status) {
        case VI_SUCCESS:
        case VI_SUCCESS_TERM_CHAR:
        case VI_SUCCESS_MAX_CNT: return 1;
        case VI_ERROR_TMO:
        case VI_ERROR_CONN_LOST: return 2;
        default: break;
    }
    if (status == VI_ERROR_RSRC_NFOUND || status == VI_ERROR_INV_RSRC_NAME || status == VI_ERROR_INV_OBJECT) return 3;
    if (status == VI_ERROR_LIBRARY_NFOUND || status == VI_ERROR_SYSTEM_ERROR || status == VI_ERROR_IO) return 4;
    return status == -1 ? 0 : 5;
}
#endif
