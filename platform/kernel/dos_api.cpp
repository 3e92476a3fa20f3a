// The C runtime's DOS calls: directory searches, attributes, drives and current directories,
// making and removing directories, deleting files, and the task's errno and _doserrno.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kernel/dir_search.h"
#include "kernel/drive_map.h"
#include "kernel/file_system.h"
#include "kernel/session.h"
#include "direct.h"
#include "dos.h"
#include "io.h"

using namespace w16;

namespace {

constexpr uint32_t kSearchMagic = 0x46363157; // "W16F": a find_t our search filled

// Null outside a session. Callers test for that first, because the errno words are reached through
// the file system's drive map too.
FileSystem* file_system() {
    Session* session = Session::current();
    return session ? &session->component<FileSystem>() : nullptr;
}

// The result of a call that returns 0 or -1: on failure the caller's errno words are set.
short outcome(FileSystem& files, DosResult<void> result) {
    if (result)
        return 0;
    files.drives().caller().fail(result.error());
    return -1;
}

short outcome(FileSystem& files, DosError error) {
    files.drives().caller().fail(error);
    return -1;
}

// The _dos_ calls return the DOS error code itself, where outcome() gives -1; both record the
// error for the caller.
unsigned short dos_outcome(FileSystem& files, DosError error) {
    files.drives().caller().fail(error);
    return static_cast<unsigned short>(error);
}

// Stores the low byte first, one byte at a time, so the result depends on neither the host's byte
// order nor the alignment of `out`: 0x46363157 is laid down as 57 31 36 46.
void put32(char* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The step through unsigned char matters where char is signed: a byte of 0x80 or more would
// otherwise spread ones over the higher bytes.
uint32_t get32(const char* in) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return value;
}

// The reserved bytes: the magic, the session's id, the search's number and the next index.
void fill(find_t& out, const DirectoryEntry& entry, uint32_t session, uint32_t search,
          uint32_t next) {
    // Clearing the whole struct also supplies the zero that ends the name, since the copy below
    // brings none and stops one byte short of the field.
    std::memset(&out, 0, sizeof out);
    put32(out.reserved, kSearchMagic);
    put32(out.reserved + 4, session);
    put32(out.reserved + 8, search);
    put32(out.reserved + 12, next);
    out.attrib = static_cast<char>(entry.attributes);
    out.wr_time = entry.time;
    out.wr_date = entry.date;
    out.size = static_cast<int32_t>(entry.size);
    size_t n = std::min(entry.name.size(), sizeof out.name - 1);
    std::memcpy(out.name, entry.name.data(), n);
}

// Serves _chdir, which needs a directory that is really there. A null text, an unresolvable name,
// a missing entry and a plain file all end as PathNotFound, while other errors, such as
// InvalidDrive, keep their own code.
DosResult<DosPath> existing_directory(FileSystem& files, const char* text) {
    if (!text)
        return DosError::PathNotFound;
    auto path = files.resolve(text);
    if (!path)
        return path.error() == DosError::FileNotFound ? DosError::PathNotFound : path.error();
    auto where = files.drives().locate(*path);
    if (!where)
        return where.error();
    if (!where->exists || !where->directory)
        return DosError::PathNotFound;
    return path;
}

// The directory _mkdir or _rmdir names: a name missing or not resolved is a path not found.
DosResult<DosPath> directory_to_change(FileSystem& files, const char* text) {
    if (!text)
        return DosError::PathNotFound;
    auto path = files.resolve(text);
    // Every resolve error becomes PathNotFound here, even a bad drive letter, which
    // existing_directory() would report as it is.
    if (!path)
        return DosError::PathNotFound;
    return path;
}

} // namespace

W16_API short* _w16_errno(void) {
    // A caller without a session still gets a writable word instead of null. All such callers
    // share it, so its value says nothing about their own calls.
    static short s_nowhere = 0;
    FileSystem* files = file_system();
    return files ? &files->drives().caller().crt_errno : &s_nowhere;
}

W16_API unsigned short* _w16_doserrno(void) {
    static unsigned short s_nowhere = 0;
    FileSystem* files = file_system();
    return files ? &files->drives().caller().dos_error : &s_nowhere;
}

// Takes the whole listing now and returns its first entry; _dos_findnext serves the others from
// the stored list, which it finds through the reserved bytes of the find_t. A single match is not
// stored: the search number stays 0, and the next call reports NoMoreFiles.
W16_API unsigned short _dos_findfirst(const char* path, unsigned short attributes,
                                      struct find_t* fileinfo) {
    FileSystem* files = file_system();
    if (!files)
        return static_cast<unsigned short>(DosError::InvalidFunction);
    if (!path || !fileinfo)
        return dos_outcome(*files, DosError::FileNotFound);
    auto pattern = files->resolve(path, NameKind::Pattern);
    if (!pattern)
        return dos_outcome(*files, pattern.error());
    auto entries = files->list(*pattern, static_cast<uint8_t>(attributes));
    if (!entries)
        return dos_outcome(*files, entries.error());
    Session& session = *Session::current();
    // Copied before the list is moved away below. front() needs at least one entry, so this relies
    // on list() reporting an empty result as an error.
    DirectoryEntry first = entries->front();
    uint32_t search = 0;
    if (entries->size() > 1)
        search = session.component<DirectorySearches>().start(std::move(*entries));
    // The stored list still contains the entry returned here at index 0, so the search goes on at
    // index 1.
    fill(*fileinfo, first, session.id(), search, 1);
    return 0;
}

W16_API unsigned short _dos_findnext(struct find_t* fileinfo) {
    FileSystem* files = file_system();
    if (!files)
        return static_cast<unsigned short>(DosError::InvalidFunction);
    if (!fileinfo)
        return dos_outcome(*files, DosError::NoMoreFiles);
    Session& session = *Session::current();
    uint32_t search = get32(fileinfo->reserved + 8);
    uint32_t next = get32(fileinfo->reserved + 12);
    // The reserved bytes are in the caller's memory, so they count only with the magic and this
    // session's id. Anything else ends the search before a number from it is looked up.
    if (get32(fileinfo->reserved) != kSearchMagic ||
        get32(fileinfo->reserved + 4) != session.id() || search == 0)
        return dos_outcome(*files, DosError::NoMoreFiles);
    auto entry = session.component<DirectorySearches>().entry(search, next);
    if (!entry)
        return dos_outcome(*files, DosError::NoMoreFiles);
    // fill() clears the find_t, so the session and search number are written again with the
    // advanced index. With three entries, the last one leaves here with next at 3 and its search
    // already dropped; the call after that finds nothing and ends.
    fill(*fileinfo, *entry, session.id(), search, next + 1);
    return 0;
}

// The caller's word is written only on success; a failure is both returned and recorded in the
// errno words.
W16_API unsigned short _dos_getfileattr(const char* path, unsigned short* attributes) {
    FileSystem* files = file_system();
    if (!files)
        return static_cast<unsigned short>(DosError::InvalidFunction);
    if (!path || !attributes)
        return dos_outcome(*files, DosError::FileNotFound);
    auto resolved = files->resolve(path);
    if (!resolved)
        return dos_outcome(*files, resolved.error());
    auto entry = files->stat(*resolved);
    if (!entry)
        return dos_outcome(*files, entry.error());
    *attributes = entry->attributes;
    return 0;
}

W16_API unsigned short _dos_setfileattr(const char* path, unsigned short attributes) {
    FileSystem* files = file_system();
    if (!files)
        return static_cast<unsigned short>(DosError::InvalidFunction);
    if (!path)
        return dos_outcome(*files, DosError::FileNotFound);
    auto resolved = files->resolve(path);
    if (!resolved)
        return dos_outcome(*files, resolved.error());
    if (auto set = files->set_attributes(*resolved, static_cast<uint8_t>(attributes)); !set)
        return dos_outcome(*files, set.error());
    return 0;
}

W16_API void _dos_getdrive(unsigned short* drive) {
    FileSystem* files = file_system();
    // Drives are numbered from 1: A is 1 and C is 3.
    if (files && drive)
        *drive = static_cast<unsigned short>(files->drives().caller().directories.drive - 'A' + 1);
}

W16_API void _dos_setdrive(unsigned short drive, unsigned short* drives) {
    FileSystem* files = file_system();
    if (!files)
        return;
    // An unmapped or out-of-range number leaves the drive unchanged without an error, so a caller
    // learns the outcome only by reading the drive back. The range is tested first so that the
    // letter computed lies within A to Z.
    if (drive >= 1 && drive <= 26 && files->drives().is_mapped(static_cast<char>('A' + drive - 1)))
        files->drives().caller().directories.drive = static_cast<char>('A' + drive - 1);
    // The count is the number of drive letters, whatever is mapped and whether or not the drive
    // changed.
    if (drives)
        *drives = 26;
}

W16_API short _mkdir(const char* path) {
    FileSystem* files = file_system();
    if (!files)
        return -1;
    auto resolved = directory_to_change(*files, path);
    // Both arms become a DosResult<void>, so a path that failed to resolve reports its error
    // without reaching make_directory().
    return outcome(*files, resolved ? files->make_directory(*resolved) : resolved.error());
}

W16_API short _rmdir(const char* path) {
    FileSystem* files = file_system();
    if (!files)
        return -1;
    auto resolved = directory_to_change(*files, path);
    return outcome(
        *files, resolved ? files->remove_directory(*resolved, files->drives().caller().directories)
                         : resolved.error());
}

W16_API short _chdir(const char* path) {
    FileSystem* files = file_system();
    if (!files)
        return -1;
    auto directory = existing_directory(*files, path);
    if (!directory)
        return outcome(*files, directory.error());
    // Sets only the directory of the path's own drive. With C current, changing to D:\DATA leaves
    // C current and affects what a later D:X.TXT means.
    files->drives().caller().directories.set(*directory);
    return 0;
}

W16_API short _getdrive(void) {
    FileSystem* files = file_system();
    // 0 is no drive's number and stands for the lack of a session.
    return files ? static_cast<short>(files->drives().caller().directories.drive - 'A' + 1) : 0;
}

W16_API short _chdrive(short drive) {
    FileSystem* files = file_system();
    if (!files)
        return -1;
    // Unlike _dos_setdrive, this call reports a drive it cannot select.
    if (drive < 1 || drive > 26 || !files->drives().is_mapped(static_cast<char>('A' + drive - 1)))
        return outcome(*files, DosError::InvalidDrive);
    files->drives().caller().directories.drive = static_cast<char>('A' + drive - 1);
    return 0;
}

W16_API char* _getcwd(char* buffer, short maxlen) {
    FileSystem* files = file_system();
    if (!files)
        return nullptr;
    const CurrentDirectories& current = files->drives().caller().directories;
    std::string text = current.directory_of(current.drive).text();
    size_t needed = text.size() + 1;
    if (!buffer) {
        // Without a buffer, one is allocated with the larger of the two sizes, so a small maxlen
        // does not cut the text: a need of 12 with a maxlen of 5 takes 12 bytes. The caller owns
        // the block and must release it with free().
        size_t size = std::max(needed, static_cast<size_t>(maxlen > 0 ? maxlen : 0));
        buffer = static_cast<char*>(std::malloc(size));
        if (!buffer) {
            // The errno is named explicitly because crt_errno_for() gives EACCES for
            // GeneralFailure; the same holds for ERANGE below.
            files->drives().caller().fail(DosError::GeneralFailure, CrtErrno::NoMemory);
            return nullptr;
        }
    } else if (maxlen <= 0 || needed > static_cast<size_t>(maxlen)) {
        files->drives().caller().fail(DosError::GeneralFailure, CrtErrno::Range);
        return nullptr;
    }
    std::memcpy(buffer, text.c_str(), needed);
    return buffer;
}

W16_API short _unlink(const char* path) {
    FileSystem* files = file_system();
    if (!files)
        return -1;
    if (!path)
        return outcome(*files, DosError::FileNotFound);
    auto resolved = files->resolve(path);
    if (!resolved)
        return outcome(*files, resolved.error());
    return outcome(*files, files->remove_file(*resolved));
}

W16_API short w16_remove(const char* path) {
    return _unlink(path);
}

W16_API short _access(const char* path, short mode) {
    FileSystem* files = file_system();
    if (!files)
        return -1;
    // Only the bits 2 (write) and 4 (read) are accepted; a mode of 0 asks just whether the entry
    // exists.
    if (!path || (mode & ~6) != 0)
        return outcome(*files, DosError::InvalidFunction);
    auto resolved = files->resolve(path);
    if (!resolved)
        return outcome(*files, resolved.error());
    auto entry = files->stat(*resolved);
    if (!entry)
        return outcome(*files, entry.error());
    // Mode 4 passes for whatever stat() found, since only the write bit is tested against the
    // attributes.
    if ((mode & 2) && (entry->attributes & dos_attribute::ReadOnly))
        return outcome(*files, DosError::AccessDenied);
    return 0;
}
