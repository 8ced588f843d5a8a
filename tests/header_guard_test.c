/* A host that includes a VISA header before Varnelo.h. Both define the status names; this must
 * compile without a warning, and its target is built with warnings as errors. */
/* The order of the two is what this test is about. */
/* clang-format off */
#include "support/visa_header_stand_in.h"
#include "Varnelo.h"
/* clang-format on */

/* The names as a host uses them on a result: as case labels and in comparisons with an int. */
int varnelo_header_guard_kind(int status);

int varnelo_header_guard_kind(int status) {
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
