// The API's file calls: OpenFile, the _l and _h file functions, the Windows and System
// directories, temporary file names and drive types.
#include <algorithm>
#include <cstring>

#include "kernel/ansi_text.h"
#include "kernel/drive_map.h"
#include "kernel/file_call_record.h"
#include "kernel/file_system.h"
#include "kernel/file_table.h"
#include "kernel/module_paths.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "w16/api_files.h"

using namespace w16;

namespace {

// Null when no session is current; the API calls below turn that into their own failure value.
FileSystem* file_system() {
    Session* session = Session::current();
    return session ? &session->component<FileSystem>() : nullptr;
}

FileTable* file_table() {
    Session* session = Session::current();
    return session ? &session->component<FileTable>() : nullptr;
}

DosFile* open_file(HFILE handle) {
    FileTable* table = file_table();
    return table ? table->find(handle) : nullptr;
}

// The low two bits hold the access. The value 3 would fall through to Read, so OpenFile and _lopen
// refuse it before they come here.
FileAccess access_of(unsigned mode) {
    switch (mode & 3) {
    case OF_WRITE:
        return FileAccess::Write;
    case OF_READWRITE:
        return FileAccess::ReadWrite;
    default:
        return FileAccess::Read;
    }
}

// Cuts the text to leave room for the terminating zero, so the caller's buffer of OFS_MAXPATHNAME
// bytes is never overrun.
void copy_path(char* out, const std::string& text) {
    size_t n = std::min(text.size(), static_cast<size_t>(OFS_MAXPATHNAME - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

HFILE fail_open(OFSTRUCT* of, DosError error) {
    of->nErrCode = static_cast<UINT>(error);
    return HFILE_ERROR;
}

// An existing file by a bare name is looked for in the current directory, then in the Windows
// and System directories.
DosResult<std::unique_ptr<DosFile>> open_existing(FileSystem& files, const char* name,
                                                  const DosPath& path, FileAccess access) {
    auto file = files.open(path, access, OpenMode::Existing);
    // The search goes on only for a bare name that was not found. A name with a drive or a
    // directory, such as "C:A.TXT", means one place, and an error like AccessDenied means the file
    // is there but cannot be had.
    if (file || std::strpbrk(name, "\\/:") != nullptr || file.error() != DosError::FileNotFound)
        return file;
    Session& session = *Session::current();
    for (const std::string& directory :
         {windows_dos_directory(session), system_dos_directory(session)}) {
        // path.name() is the stored form, upper case and cut to 8.3, so the search looks for the
        // same name as the first attempt did.
        auto there = files.resolve(directory + "\\" + path.name());
        if (!there)
            continue;
        auto found = files.open(*there, access, OpenMode::Existing);
        // A file that is present but fails to open ends the search, so its error is reported and
        // no namesake in a later directory is opened instead.
        if (found || found.error() != DosError::FileNotFound)
            return found;
    }
    return file;
}

// Handle 0 stands for a table that is missing or took no file, and becomes HFILE_ERROR.
HFILE add_file(std::unique_ptr<DosFile> file) {
    FileTable* table = file_table();
    uint16_t handle = table ? table->add(std::move(file)) : 0;
    return handle ? handle : HFILE_ERROR;
}

// The directory's text and its length when it fits the buffer with its zero, else the size the
// buffer needs.
UINT copy_directory(std::string (*directory_of)(Session&), LPSTR buffer, UINT size) {
    Session* session = Session::current();
    if (!session)
        return 0;
    std::string text = directory_of(*session);
    UINT length = static_cast<UINT>(text.size());
    // For "C:\WINDOWS", 10 characters long, a size of 10 returns 11 and copies nothing, while a
    // size of 11 copies the text with its zero and returns 10. A result larger than the size
    // passed in therefore means the buffer was too small.
    if (!buffer || size <= length)
        return static_cast<UINT>(length + 1);
    std::memcpy(buffer, text.c_str(), length + 1);
    return length;
}

// find_component does not create the record, so nothing is kept unless someone has asked for it.
void record_call(FileCall call, HFILE file, UINT count) {
    Session* session = Session::current();
    if (FileCallRecord* record = session ? session->find_component<FileCallRecord>() : nullptr)
        record->record(call, file, count);
}

} // namespace

// Works in stages that each may end the call: resolve the name, parse, delete, open or create,
// verify, test for existence, and at last take a handle. Failures after the first check leave
// their DOS error in nErrCode.
W16_API HFILE OpenFile(LPCSTR lpFileName, OFSTRUCT* of, UINT uStyle) {
    FileSystem* files = file_system();
    if (!files || !of)
        return HFILE_ERROR;
    // The old path and stamp are saved first, because szPathName and the reserved bytes are both
    // rewritten below and a reopen still needs what the earlier call left in them.
    char previous[OFS_MAXPATHNAME];
    std::memcpy(previous, of->szPathName, sizeof previous);
    // The structure comes from the caller and may hold no zero, so one is forced before the text
    // is used as a string.
    previous[OFS_MAXPATHNAME - 1] = 0;
    BYTE stamp[4];
    std::memcpy(stamp, of->reserved, sizeof stamp);

    of->cBytes = sizeof(OFSTRUCT);
    of->fFixedDisk = 0;
    of->nErrCode = 0;
    const char* name = (uStyle & OF_REOPEN) ? previous : lpFileName;
    if (!name || !*name)
        return fail_open(of, DosError::FileNotFound);
    auto path = files->resolve(name);
    if (!path)
        return fail_open(of, path.error());
    auto type = files->drives().drive_type(path->drive);
    of->fFixedDisk = type && *type == DriveType::Fixed ? 1 : 0;
    copy_path(of->szPathName, path->text());
    // Parsing ends here with the full path filled in, whether or not such a file exists.
    if (uStyle & OF_PARSE)
        return 0;

    if (uStyle & OF_DELETE) {
        if (auto removed = files->remove_file(*path); !removed)
            return fail_open(of, removed.error());
        return 1;
    }

    // Tested after parse and delete, which have no use for the access bits.
    if ((uStyle & 3) == 3)
        return fail_open(of, DosError::InvalidAccess);
    auto file = (uStyle & OF_CREATE)
                    ? files->open(*path, access_of(uStyle), OpenMode::CreateOrTruncate)
                    : open_existing(*files, name, *path, access_of(uStyle));
    // As long as the file is not found and the prompt answers true, the whole search is repeated,
    // starting again in the current directory. Any other error, or a false answer, ends the loop.
    while (!file && file.error() == DosError::FileNotFound && (uStyle & OF_PROMPT) &&
           !(uStyle & OF_CREATE) && files->open_prompt() &&
           files->open_prompt()(path->text(), (uStyle & OF_CANCEL) != 0))
        file = open_existing(*files, name, *path, access_of(uStyle));
    if (!file)
        return fail_open(of, file.error());
    // The file may have been found in the Windows or System directory, so the path filled in
    // earlier is replaced by the one really opened.
    copy_path(of->szPathName, (*file)->path().text());

    // The reserved bytes keep the file's date and time, which a reopen with OF_VERIFY compares.
    auto when = (*file)->date_time();
    // Stays all zero when the date cannot be read, so the comparison and the stored stamp still
    // have defined bytes.
    BYTE now[4] = {};
    if (when) {
        now[0] = LOBYTE(when->first);
        now[1] = HIBYTE(when->first);
        now[2] = LOBYTE(when->second);
        now[3] = HIBYTE(when->second);
    }
    // On a mismatch the caller's reserved bytes keep the old stamp, since the new one is stored
    // only after this test.
    if ((uStyle & OF_VERIFY) && std::memcmp(now, stamp, sizeof now) != 0)
        return fail_open(of, DosError::GeneralFailure);
    std::memcpy(of->reserved, now, sizeof now);

    // A test for existence keeps no handle, so it needs no free one either.
    if (uStyle & OF_EXIST)
        return FileTable::kFirstHandle;
    HFILE handle = add_file(std::move(*file));
    if (handle == HFILE_ERROR)
        return fail_open(of, DosError::TooManyOpenFiles);
    return handle;
}

// Opens just the path the name resolves to, with no search of the Windows and System directories
// as in OpenFile.
W16_API HFILE _lopen(LPCSTR lpPathName, short iReadWrite) {
    FileSystem* files = file_system();
    if (!files || !lpPathName || (iReadWrite & 3) == 3)
        return HFILE_ERROR;
    auto path = files->resolve(lpPathName);
    if (!path)
        return HFILE_ERROR;
    auto file =
        files->open(*path, access_of(static_cast<unsigned>(iReadWrite)), OpenMode::Existing);
    if (!file)
        return HFILE_ERROR;
    return add_file(std::move(*file));
}

W16_API HFILE _lcreat(LPCSTR lpPathName, short iAttribute) {
    FileSystem* files = file_system();
    if (!files || !lpPathName)
        return HFILE_ERROR;
    auto path = files->resolve(lpPathName);
    if (!path)
        return HFILE_ERROR;
    // Directory and volume bits are dropped, so the call makes a plain file whatever else the
    // caller passes.
    uint8_t attributes = static_cast<uint8_t>(iAttribute) &
                         (dos_attribute::ReadOnly | dos_attribute::Hidden | dos_attribute::System);
    auto file = files->open(*path, FileAccess::ReadWrite, OpenMode::CreateOrTruncate, attributes);
    if (!file)
        return HFILE_ERROR;
    return add_file(std::move(*file));
}

W16_API LONG _hread(HFILE hFile, void* lpBuffer, LONG lBytes) {
    DosFile* file = open_file(hFile);
    // A null buffer is accepted for a count of zero, where nothing is to be moved.
    if (!file || lBytes < 0 || (!lpBuffer && lBytes > 0))
        return -1;
    auto got = file->read(lpBuffer, static_cast<size_t>(lBytes));
    return got ? static_cast<LONG>(*got) : -1;
}

W16_API LONG _hwrite(HFILE hFile, const void* lpBuffer, LONG lBytes) {
    DosFile* file = open_file(hFile);
    if (!file || lBytes < 0 || (!lpBuffer && lBytes > 0))
        return -1;
    auto put = file->write(lpBuffer, static_cast<size_t>(lBytes));
    return put ? static_cast<LONG>(*put) : -1;
}

W16_API UINT _lread(HFILE hFile, void* lpBuffer, UINT uBytes) {
    // Noted before the handle is checked, so a read that fails is in the record too.
    record_call(FileCall::Read, hFile, uBytes);
    LONG got = _hread(hFile, lpBuffer, uBytes);
    return got < 0 ? HFILE_ERROR : static_cast<UINT>(got);
}

W16_API UINT _lwrite(HFILE hFile, const void* lpBuffer, UINT uBytes) {
    record_call(FileCall::Write, hFile, uBytes);
    LONG put = _hwrite(hFile, lpBuffer, uBytes);
    return put < 0 ? HFILE_ERROR : static_cast<UINT>(put);
}

W16_API LONG _llseek(HFILE hFile, LONG lOffset, short iOrigin) {
    DosFile* file = open_file(hFile);
    // The origin is checked before the cast, as SeekOrigin is given just the values 0 to 2.
    if (!file || iOrigin < 0 || iOrigin > 2)
        return -1;
    auto position = file->seek(lOffset, static_cast<SeekOrigin>(iOrigin));
    return position ? static_cast<LONG>(*position) : -1;
}

W16_API HFILE _lclose(HFILE hFile) {
    FileTable* table = file_table();
    return table && table->close(hFile) ? 0 : HFILE_ERROR;
}

W16_API UINT GetWindowsDirectory(LPSTR lpBuffer, UINT uSize) {
    return copy_directory(windows_dos_directory, lpBuffer, uSize);
}

W16_API UINT GetSystemDirectory(LPSTR lpBuffer, UINT uSize) {
    return copy_directory(system_dos_directory, lpBuffer, uSize);
}

W16_API short GetTempFileName(BYTE bDriveLetter, LPCSTR lpPrefixString, UINT uUnique,
                              LPSTR lpTempFileName) {
    FileSystem* files = file_system();
    if (!files || !lpTempFileName)
        return 0;
    // The flag bit is taken off to leave the drive letter; zero then stands for the caller's
    // current drive.
    char drive = static_cast<char>(bDriveLetter & ~TF_FORCEDRIVE);
    if (drive == 0)
        drive = files->drives().caller().directories.drive;
    drive = ansi::upper(drive);
    if (!files->drives().is_mapped(drive))
        drive = 'C';
    std::string prefix = "~";
    // The tilde and at most three prefix characters leave four places for the digits, which fills
    // the 8 characters of a DOS name. A null prefix gives "~" alone.
    for (const char* p = lpPrefixString; p && *p && prefix.size() < 4; ++p)
        prefix += ansi::upper(*p);

    auto name_for = [&](unsigned number) {
        char digits[5];
        static const char* hex = "0123456789ABCDEF";
        // Filled from the right, one hex digit for each four bits: 0x1A2F with the prefix "ab" on
        // drive C gives "C:\~AB1A2F.TMP".
        for (int i = 3; i >= 0; --i) {
            digits[i] = hex[number & 0xF];
            number >>= 4;
        }
        digits[4] = 0;
        std::string text;
        text += drive;
        text += ":\\" + prefix + digits + ".TMP";
        return text;
    };

    // With a number from the caller the name is merely built: no file is looked for or created.
    if (uUnique != 0) {
        std::string text = name_for(uUnique);
        std::memcpy(lpTempFileName, text.c_str(), text.size() + 1);
        return static_cast<short>(uUnique);
    }
    // A number of its own: the first from the clock whose file does not exist yet, which is
    // then created so that no other caller gets it.
    unsigned start = (Session::current()->scheduler().now() & 0xFFFF) | 1;
    for (unsigned i = 0; i < 0xFFFF; ++i) {
        // Runs through 1 to 0xFFFF once each, wrapping past 0, which is the failure result. From a
        // start of 0xFFFF the first number is 0xFFFF and the next is (0xFFFF % 0xFFFF) + 1 = 1.
        unsigned number = ((start + i - 1) % 0xFFFF) + 1;
        std::string text = name_for(number);
        auto path = files->resolve(text);
        if (!path)
            return 0;
        if (files->stat(*path))
            continue;
        auto file = files->open(*path, FileAccess::ReadWrite, OpenMode::CreateOrTruncate);
        if (!file)
            return 0;
        std::memcpy(lpTempFileName, text.c_str(), text.size() + 1);
        // Numbers from 0x8000 up come out negative as a short, so a caller must test for 0 and not
        // for a positive result.
        return static_cast<short>(number);
    }
    return 0;
}

W16_API UINT GetDriveType(short nDrive) {
    FileSystem* files = file_system();
    if (!files || nDrive < 0 || nDrive > 25)
        return 0;
    auto type = files->drives().drive_type(static_cast<char>('A' + nDrive));
    return type ? static_cast<UINT>(*type) : 0;
}
