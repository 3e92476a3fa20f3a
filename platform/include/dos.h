// The C runtime's DOS services: directory searches, file attributes and the current drive.
// Results are DOS error codes (0 for success); unsigned values are 16 bits wide.
#pragma once

#include "w16/api_dos.h"

#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_VOLID 0x08
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20

#pragma pack(push, 1)
struct find_t {
    char reserved[21];
    char attrib;
    unsigned short wr_time;
    unsigned short wr_date;
    int32_t size;
    char name[13];
};
#pragma pack(pop)

W16_BEGIN_DECLS
W16_API unsigned short _dos_findfirst(const char* path, unsigned short attributes,
                                      struct find_t* fileinfo);
W16_API unsigned short _dos_findnext(struct find_t* fileinfo);
W16_API unsigned short _dos_getfileattr(const char* path, unsigned short* attributes);
W16_API unsigned short _dos_setfileattr(const char* path, unsigned short attributes);
W16_API void _dos_getdrive(unsigned short* drive);
W16_API void _dos_setdrive(unsigned short drive, unsigned short* drives);
W16_END_DECLS
