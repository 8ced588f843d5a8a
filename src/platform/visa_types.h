/* The part of the VISA standard's interface that this project speaks: the types, status codes,
 * attributes and the eight operations it calls. Written from the standard's names and values; C
 * compatible, because the stand-in VISA library of the simulator builds on it too. */
#ifndef VARNELO_PLATFORM_VISA_TYPES_H
#define VARNELO_PLATFORM_VISA_TYPES_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define VARNELO_VISA_CALL __stdcall
#else
#define VARNELO_VISA_CALL
#endif

typedef int32_t ViStatus;
typedef int32_t ViInt32;
typedef uint32_t ViUInt32;
typedef uint16_t ViUInt16;
typedef ViUInt32 ViObject;
typedef ViObject ViSession;
typedef ViUInt32 ViAttr;
typedef ViUInt32 ViAccessMode;
#if UINTPTR_MAX > 0xFFFFFFFFu
typedef uint64_t ViAttrState;
#else
typedef uint32_t ViAttrState;
#endif
typedef double ViReal64;

#define VI_NULL 0u

/* The statuses, as macros like a VISA header's; each is defined only where no header before has
 * defined it. Varnelo.h declares those that it hands to hosts too, as constants rather than
 * macros, and skips those that a header before it has defined, so the two can be included in
 * either order; a test checks that they agree. */
#ifndef VI_SUCCESS
#define VI_SUCCESS ((ViStatus)0)
#endif
#ifndef VI_SUCCESS_TERM_CHAR
#define VI_SUCCESS_TERM_CHAR ((ViStatus)0x3FFF0005)
#endif
#ifndef VI_SUCCESS_MAX_CNT
#define VI_SUCCESS_MAX_CNT ((ViStatus)0x3FFF0006)
#endif
#ifndef VI_ERROR_SYSTEM_ERROR
#define VI_ERROR_SYSTEM_ERROR ((ViStatus)0xBFFF0000u)
#endif
#ifndef VI_ERROR_INV_OBJECT
#define VI_ERROR_INV_OBJECT ((ViStatus)0xBFFF000Eu)
#endif
#ifndef VI_ERROR_RSRC_NFOUND
#define VI_ERROR_RSRC_NFOUND ((ViStatus)0xBFFF0011u)
#endif
#ifndef VI_ERROR_INV_RSRC_NAME
#define VI_ERROR_INV_RSRC_NAME ((ViStatus)0xBFFF0012u)
#endif
#ifndef VI_ERROR_TMO
#define VI_ERROR_TMO ((ViStatus)0xBFFF0015u)
#endif
#ifndef VI_ERROR_NSUP_ATTR
#define VI_ERROR_NSUP_ATTR ((ViStatus)0xBFFF001Du)
#endif
#ifndef VI_ERROR_IO
#define VI_ERROR_IO ((ViStatus)0xBFFF003Eu)
#endif
#ifndef VI_ERROR_LIBRARY_NFOUND
#define VI_ERROR_LIBRARY_NFOUND ((ViStatus)0xBFFF009Eu)
#endif
#ifndef VI_ERROR_CONN_LOST
#define VI_ERROR_CONN_LOST ((ViStatus)0xBFFF00A6u)
#endif

#define VI_ATTR_TERMCHAR ((ViAttr)0x3FFF0018u)
#define VI_ATTR_SEND_END_EN ((ViAttr)0x3FFF0016u)
#define VI_ATTR_TMO_VALUE ((ViAttr)0x3FFF001Au)
#define VI_ATTR_SUPPRESS_END_EN ((ViAttr)0x3FFF0036u)
#define VI_ATTR_TERMCHAR_EN ((ViAttr)0x3FFF0038u)

#define VI_TMO_INFINITE 0xFFFFFFFFu

#define VI_READ_BUF ((ViUInt16)1)
#define VI_WRITE_BUF ((ViUInt16)2)

/* Signatures of the eight operations, under their standard names. */
typedef ViStatus(VARNELO_VISA_CALL *ViOpenDefaultRMFn)(ViSession *rm);
typedef ViStatus(VARNELO_VISA_CALL *ViOpenFn)(ViSession rm, const char *name, ViAccessMode mode, ViUInt32 timeout,
                                              ViSession *vi);
typedef ViStatus(VARNELO_VISA_CALL *ViCloseFn)(ViObject obj);
typedef ViStatus(VARNELO_VISA_CALL *ViSetAttributeFn)(ViObject obj, ViAttr attr, ViAttrState value);
typedef ViStatus(VARNELO_VISA_CALL *ViSetBufFn)(ViSession vi, ViUInt16 mask, ViUInt32 size);
typedef ViStatus(VARNELO_VISA_CALL *ViClearFn)(ViSession vi);
typedef ViStatus(VARNELO_VISA_CALL *ViWriteFn)(ViSession vi, const unsigned char *buf, ViUInt32 count,
                                               ViUInt32 *retCount);
typedef ViStatus(VARNELO_VISA_CALL *ViReadFn)(ViSession vi, unsigned char *buf, ViUInt32 count, ViUInt32 *retCount);

#endif
