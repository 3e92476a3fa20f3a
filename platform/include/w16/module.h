// The module definition: what every w16 module (program, library, driver) tells the loader about
// itself. A module is a host shared object built with hidden visibility; the one symbol it exports
// is w16_module_definition, and everything else the loader needs is reached through it.
//
// A library's definition, in one of its .cpp files:
//
//     static const W16Export kExports[] = {
//         W16_EXPORT(1, WEP),
//         W16_EXPORT(2, _BITMAPTODIB),
//     };
//     W16_MODULE_DEFINITION(
//         .kind = W16_MODULE_LIBRARY,
//         .name = "QUILLMAR",
//         .description = "Functions used in Quillmar",
//         .heap_size = 8192,
//         .exports = kExports,
//         .export_count = W16_COUNTOF(kExports),
//         .library_entry = LibEntry)
//
// The designators must appear in the order of the fields below; any may be left out.
//
// An importer declares each slot once in a header, with the export's own name and type, and binds
// it to the exporting module and ordinal in exactly one .cpp file; call sites then read as plain
// calls, `_PRINTSCREEN(&rect, 4, 1, 1, "Kestra Screen")`:
//
//     W16_IMPORT_SLOT(short, _PRINTSCREEN, (LPRECT, short, short, short, LPSTR));   // header
//     W16_IMPORT_BIND("QUILLMAR", 24, _PRINTSCREEN);                                // one .cpp
//
// Every bound slot lands in the module's import table (a section of its own object, collected by
// the linker), and the loader fills the slots before the module's first code runs. A module whose
// import cannot be resolved is not loaded at all.
#pragma once

#include "w16/api_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Raised whenever the layout below changes; the loader refuses a module built against another.
#define W16_MODULE_ABI 0x57310001u

// Module kinds.
#define W16_MODULE_TASK 1
#define W16_MODULE_LIBRARY 2
#define W16_MODULE_DRIVER 3

// A program's entry: instance, previous instance of the same module (or 0), command line (the
// text after the program's name), show state. Its result is the task's exit code.
typedef short (*W16WINMAINPTR)(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine,
                               short nCmdShow);
// A library's or driver's load entry, run once when the module is first loaded into a session:
// its instance, its data segment, the local heap size of its definition and the command line.
// A result of 0 fails the load.
typedef short (*W16LIBENTRYPTR)(HINSTANCE hInstance, WORD wDataSeg, WORD cbHeapSize,
                                LPSTR lpszCmdLine);
// WEP, the exit procedure, is an ordinary export found by its name; the loader calls it with
// WEP_FREE_DLL when the last user of the library lets it go.
typedef short (*W16WEPPTR)(short nExitType);

typedef struct W16Export {
    WORD ordinal;     // 1 and up, unique within the module
    const char* name; // matched exactly by GetProcAddress
    void (*entry)(void);
} W16Export;

typedef struct W16Import {
    const char* module; // the exporter's module name, e.g. "QUILLMAR"
    WORD ordinal;
    void* slot; // address of the importer's function pointer, filled by the loader
} W16Import;

// One resource. A type or name is either a text (matched without regard to case) or, when the
// text pointer is null, the integer id beside it. The bytes are in the layouts of
// w16/resource_formats.h.
typedef struct W16Resource {
    const char* type_name;
    WORD type_id;
    const char* name;
    WORD name_id;
    const BYTE* data;
    DWORD size;
} W16Resource;

typedef struct W16ResourceTable {
    const W16Resource* entries;
    WORD count;
} W16ResourceTable;

typedef struct W16ModuleDefinition {
    DWORD abi; // W16_MODULE_ABI
    const W16Import* imports_begin;
    const W16Import* imports_end;
    const W16ResourceTable* resources; // from the module's .rc, or null
    WORD kind;                         // W16_MODULE_TASK, _LIBRARY or _DRIVER
    const char* name;                  // module name, upper case, at most 8 characters
    const char* description;
    WORD heap_size;  // the local heap of the data segment, 0 for none
    WORD stack_size; // recorded for the module's own reports; tasks run on host stacks
    const W16Export* exports;
    WORD export_count;
    W16WINMAINPTR win_main;       // programs
    W16LIBENTRYPTR library_entry; // libraries and drivers, optional
} W16ModuleDefinition;

typedef const W16ModuleDefinition* (*W16MODULEDEFINITIONPTR)(void);

#define W16_MODULE_DEFINITION_SYMBOL "w16_module_definition"

#ifdef __cplusplus
}
#endif

#define W16_COUNTOF(array) ((WORD)(sizeof(array) / sizeof((array)[0])))

// The entry is stored as a plain code address; the importer's slot gives it back its type.
#define W16_EXPORT(ordinal, function)                                                              \
    { (ordinal), #function, (void (*)(void))(function) }

#define W16_IMPORT_SLOT(result, name, parameters) extern result(*name) parameters

#define W16_IMPORT_CONCAT2(a, b) a##b
#define W16_IMPORT_CONCAT(a, b) W16_IMPORT_CONCAT2(a, b)
#define W16_IMPORT_BIND(module_name, ordinal, name)                                                \
    __typeof__(name) name = 0;                                                                     \
    static const W16Import W16_IMPORT_CONCAT(w16_import_, name)                                    \
        __attribute__((section("w16_imports"), used, aligned(sizeof(void*)))) = {                  \
            (module_name), (ordinal), (void*)&(name)}

// The linker brackets the import section with these two symbols; they are weak so that a module
// without imports links too (both are then null).
#ifdef __cplusplus
extern "C" {
#endif
extern const W16Import __start_w16_imports[] __attribute__((weak, visibility("hidden")));
extern const W16Import __stop_w16_imports[] __attribute__((weak, visibility("hidden")));
// rescomp names a module's resource table so; w16_add_module defines W16_HAS_RESOURCES when the
// module has an .rc file.
extern const W16ResourceTable w16_module_resources __attribute__((visibility("hidden")));
#ifdef __cplusplus
}
#endif

#ifdef W16_HAS_RESOURCES
#define W16_MODULE_RESOURCES (&w16_module_resources)
#else
#define W16_MODULE_RESOURCES 0
#endif

#ifdef __cplusplus
#define W16_MODULE_DEFINITION_LINKAGE extern "C"
#else
#define W16_MODULE_DEFINITION_LINKAGE
#endif

#define W16_MODULE_DEFINITION(...)                                                                 \
    W16_MODULE_DEFINITION_LINKAGE __attribute__((visibility("default")))                           \
    const W16ModuleDefinition*                                                                     \
    w16_module_definition(void);                                                                   \
    W16_MODULE_DEFINITION_LINKAGE __attribute__((visibility("default")))                           \
    const W16ModuleDefinition*                                                                     \
    w16_module_definition(void) {                                                                  \
        _Pragma("GCC diagnostic push");                                                            \
        _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"");                        \
        static const W16ModuleDefinition definition = {.abi = W16_MODULE_ABI,                      \
                                                       .imports_begin = __start_w16_imports,       \
                                                       .imports_end = __stop_w16_imports,          \
                                                       .resources = W16_MODULE_RESOURCES,          \
                                                       __VA_ARGS__};                               \
        _Pragma("GCC diagnostic pop");                                                             \
        return &definition;                                                                        \
    }
