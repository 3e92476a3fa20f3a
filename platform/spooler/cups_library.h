/*
 * Lists once, by name, the libcups functions that the spooler calls, and turns that list into a
 * table of typed function pointers. W16_CUPS_FUNCTIONS applies the macro it is given to each name:
 * CupsLibrary passes one that declares a pointer member, and the loader passes another that looks
 * the same name up in the mapped library. A name added to the list therefore extends both, and a
 * library that lacks the symbol makes cups_library() answer null. Callers have to check for that
 * null before they call through the table, as in `library->ippNew()`.
 */
#pragma once

#include <cups/cups.h>

namespace w16::spooler {

// The calls of libcups that the spooler makes.
#define W16_CUPS_FUNCTIONS(X)                                                                      \
    X(cupsDoRequest)                                                                               \
    X(cupsGetResponse)                                                                             \
    X(cupsSendRequest)                                                                             \
    X(cupsServer)                                                                                  \
    X(cupsUser)                                                                                    \
    X(cupsWriteRequestData)                                                                        \
    X(httpAssembleURIf)                                                                            \
    X(httpClose)                                                                                   \
    X(httpConnect2)                                                                                \
    X(httpGetStatus)                                                                               \
    X(httpSeparateURI)                                                                             \
    X(httpSetTimeout)                                                                              \
    X(ippAddInteger)                                                                               \
    X(ippAddResolution)                                                                            \
    X(ippAddString)                                                                                \
    X(ippAddStrings)                                                                               \
    X(ippDelete)                                                                                   \
    X(ippErrorString)                                                                              \
    X(ippFindAttribute)                                                                            \
    X(ippFirstAttribute)                                                                           \
    X(ippGetBoolean)                                                                               \
    X(ippGetCollection)                                                                            \
    X(ippGetCount)                                                                                 \
    X(ippGetGroupTag)                                                                              \
    X(ippGetInteger)                                                                               \
    X(ippGetName)                                                                                  \
    X(ippGetRange)                                                                                 \
    X(ippGetResolution)                                                                            \
    X(ippGetStatusCode)                                                                            \
    X(ippGetString)                                                                                \
    X(ippGetValueTag)                                                                              \
    X(ippLength)                                                                                   \
    X(ippNew)                                                                                      \
    X(ippNewRequest)                                                                               \
    X(ippNextAttribute)                                                                            \
    X(ippPort)                                                                                     \
    X(ippReadIO)                                                                                   \
    X(pwgMediaForLegacy)                                                                           \
    X(pwgMediaForPWG)                                                                              \
    X(pwgMediaForSize)

// libcups is mapped when a session first talks to a print server, not when the platform is
// loaded: most runs never print to one, and the library with its own dependencies (TLS,
// Kerberos, service discovery) costs the start of every process a few milliseconds.
struct CupsLibrary {
// X(ippNew) becomes `decltype(&::ippNew) ippNew = nullptr;`. The pointer takes its type from the
// declaration in cups/cups.h, so a call with the wrong arguments fails to compile just as a direct
// call would. The `::` picks the global function and not the member of the same name. The operand
// of decltype is not evaluated, so naming the function here makes no link-time reference to
// libcups.
#define W16_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    // The members start out null. map_library fills them and hands the table out only when none is
    // still null, so code that holds a non-null table can use a member without testing it first.
    W16_CUPS_FUNCTIONS(W16_CUPS_MEMBER)
#undef W16_CUPS_MEMBER
};

// The library's calls, mapped on the first call; null when the host has no usable libcups.
const CupsLibrary* cups_library();

} // namespace w16::spooler
