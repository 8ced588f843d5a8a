// The status codes of the public header against the library's own VISA definitions: a host that
// compares a result with a name from Varnelo.h must get the value that the library returns.
#include <string_view>
#include <type_traits>

#include "Varnelo.h"

// Every status that Varnelo.h defines.
// clang-format off
#define PUBLIC_STATUSES(X)                                                                                        \
    X(VI_SUCCESS) X(VI_SUCCESS_TERM_CHAR) X(VI_SUCCESS_MAX_CNT) X(VI_ERROR_SYSTEM_ERROR) X(VI_ERROR_INV_OBJECT)   \
    X(VI_ERROR_RSRC_NFOUND) X(VI_ERROR_INV_RSRC_NAME) X(VI_ERROR_TMO) X(VI_ERROR_IO) X(VI_ERROR_LIBRARY_NFOUND)   \
    X(VI_ERROR_CONN_LOST)
// clang-format on

namespace {

// The text a name stands for after macro expansion: its own when it is no macro.
#define TEXT_OF(x) #x
#define EXPANDED_TEXT(x) TEXT_OF(x)

// The public values, taken before visa_types.h can define the names; int, as the exports return.
// They are constants, not macros, so that a VISA header included later does not clash with them.
#define TAKE_PUBLIC(name)                                                                         \
    constexpr auto kPublic_##name = name;                                                         \
    static_assert(std::is_same_v<std::remove_cv_t<decltype(name)>, int>, #name " is not an int"); \
    static_assert(std::string_view(EXPANDED_TEXT(name)) == #name, #name " is a macro in Varnelo.h");
PUBLIC_STATUSES(TAKE_PUBLIC)
#undef TAKE_PUBLIC

}  // namespace

// The library's own definitions, which now take the names as macros.
#include "platform/visa_types.h"

#define SAME_AS_LIBRARY(name) \
    static_assert(kPublic_##name == name, #name " differs between Varnelo.h and visa_types.h");
PUBLIC_STATUSES(SAME_AS_LIBRARY)
#undef SAME_AS_LIBRARY
