#pragma once

// libcups, loaded when the station first talks to the print system rather than at start-up: it
// brings some twelve libraries of its own (TLS, Kerberos, service discovery) that a station
// showing its login screen has no use for.

#include <cups/cups.h>

// Every libcups entry point the plug-in calls.
#define TARV_CUPS_FUNCTIONS(X)                                                                     \
    X(cupsAddOption)                                                                               \
    X(cupsCopyDest)                                                                                \
    X(cupsCopyDestInfo)                                                                            \
    X(cupsCreateDestJob)                                                                           \
    X(cupsDoRequest)                                                                               \
    X(cupsEncryption)                                                                              \
    X(cupsFinishDestDocument)                                                                      \
    X(cupsFreeDestInfo)                                                                            \
    X(cupsFreeDests)                                                                               \
    X(cupsFreeOptions)                                                                             \
    X(cupsGetDests2)                                                                               \
    X(cupsGetOption)                                                                               \
    X(cupsLastError)                                                                               \
    X(cupsLastErrorString)                                                                         \
    X(cupsServer)                                                                                  \
    X(cupsSetServer)                                                                               \
    X(cupsStartDestDocument)                                                                       \
    X(cupsUser)                                                                                    \
    X(cupsWriteRequestData)                                                                        \
    X(httpClose)                                                                                   \
    X(httpConnect2)                                                                                \
    X(httpSeparateURI)                                                                             \
    X(httpSetTimeout)                                                                              \
    X(ippAddBoolean)                                                                               \
    X(ippAddInteger)                                                                               \
    X(ippAddString)                                                                                \
    X(ippAddStrings)                                                                               \
    X(ippDelete)                                                                                   \
    X(ippFindAttribute)                                                                            \
    X(ippFirstAttribute)                                                                           \
    X(ippGetBoolean)                                                                               \
    X(ippGetCount)                                                                                 \
    X(ippGetGroupTag)                                                                              \
    X(ippGetInteger)                                                                               \
    X(ippGetName)                                                                                  \
    X(ippGetString)                                                                                \
    X(ippNewRequest)                                                                               \
    X(ippNextAttribute)                                                                            \
    X(ippPort)

// The loaded library's entry points, each with the type of its declaration in the headers.
struct CupsLibrary
{
#define TARV_CUPS_ENTRY(name) decltype(&::name) name = nullptr;
    TARV_CUPS_FUNCTIONS(TARV_CUPS_ENTRY)
#undef TARV_CUPS_ENTRY
};

// The library, loaded on the first call from any thread; throws PrintSystemError (with the
// loader's reason) when it or one of its entry points cannot be found.
const CupsLibrary &cups();
