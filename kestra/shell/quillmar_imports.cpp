// The import slots of the library functions, filled by the loader before the program starts.
#include "kestra.h"

#define KESTRA_BIND_SLOT(ordinal, name) W16_IMPORT_BIND("QUILLMAR", ordinal, name);
KESTRA_IMPORTS(KESTRA_BIND_SLOT)
#undef KESTRA_BIND_SLOT
