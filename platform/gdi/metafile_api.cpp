// GDI's API: metafiles, their bytes and files, recording contexts and playing them back.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gdi/device_context.h"
#include "gdi/metafile.h"
#include "gdi/metafile_player.h"
#include "gdi/metafile_recorder.h"
#include "kernel/file_system.h"
#include "kernel/global_heap.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "w16/api_metafile.h"

using namespace w16;
using namespace w16::gdi;

namespace {

// The largest metafile file read: the largest global block there can be.
constexpr size_t kMaxFileBytes = GlobalHeap::kMaxBlockSize;

// Copies the metafile's bytes out while they are reachable, clipped to the size the header
// declares: a 4096-byte block whose header says 100 words yields 200 bytes. `ok` is false when the
// block is gone or the header is not valid.
std::vector<uint8_t> bytes_of(Session& session, MetaFileObject& metafile, bool& ok) {
    std::vector<uint8_t> out;
    ok = metafile.with_bytes(session, [&](std::span<const uint8_t> bytes) {
        if (std::optional<MetaHeader> header = MetaHeader::read(bytes)) {
            std::span<const uint8_t> used = bytes.first(header->extent(bytes.size()));
            out.assign(used.begin(), used.end());
        }
    });
    // An accepted header declares at least 9 words, so an empty result can only mean that no valid
    // header was found.
    ok = ok && !out.empty();
    return out;
}

// Writes a disk metafile's file whole (or leaves it as it was) and makes its handle.
HMETAFILE write_disk_metafile(Session& session, LPCSTR file, std::span<const uint8_t> bytes) {
    FileSystem& files = session.component<FileSystem>();
    DosResult<DosPath> path = files.resolve(file);
    if (!path)
        return 0;
    // The object gets the same image that went to the file, under the resolved name. No handle is
    // made unless the write succeeded.
    std::vector<uint8_t> image = disk_image(bytes);
    if (!files.replace_file(
            *path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size())))
        return 0;
    return session.handles().add(std::make_unique<MetaFileObject>(path->text(), std::move(image)));
}

} // namespace

HMETAFILE GetMetaFile(LPCSTR file) {
    Session* session = Session::current();
    if (!session || !file)
        return 0;
    FileSystem& files = session->component<FileSystem>();
    DosResult<DosPath> path = files.resolve(file);
    if (!path)
        return 0;
    DosResult<std::string> contents = files.read_file(*path, kMaxFileBytes);
    if (!contents)
        return 0;
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(contents->data()),
                                   contents->size());
    // A placeable file's 22-byte header is for the programs that read those files themselves.
    if (bytes.size() >= 4 && read_dword(bytes.data()) == kPlaceableKey)
        return 0;
    std::optional<MetaHeader> header = MetaHeader::read(bytes);
    if (!header)
        return 0;
    // Bytes past the declared size are dropped; a file shorter than its header declares is kept as
    // long as it is.
    std::span<const uint8_t> used = bytes.first(header->extent(bytes.size()));
    return session->handles().add(std::make_unique<MetaFileObject>(
        path->text(), std::vector<uint8_t>(used.begin(), used.end())));
}

// Takes the block over in place: the new metafile refers to `hmem` itself and no bytes are copied.
// When it returns 0 the block's ownership is unchanged and it stays with the caller.
HMETAFILE SetMetaFileBits(HGLOBAL hmem) {
    Session* session = Session::current();
    if (!session)
        return 0;
    GlobalHeap& heap = session->component<GlobalHeap>();
    GlobalBlock* block = heap.find(hmem);
    if (!block || block->discarded() ||
        !MetaHeader::read(std::span<const uint8_t>(block->data(), block->size())))
        return 0;
    // One block, one metafile: a second metafile over it would free it twice.
    for (uint16_t handle : session->handles().handles_of(HandleKind::MetaFile))
        if (find_metafile(*session, handle)->block() == hmem)
            return 0;
    // The owner is cleared only once a handle exists, so a full handle table does not leave the
    // block without an owner.
    HMETAFILE handle = session->handles().add(std::make_unique<MetaFileObject>(hmem));
    if (handle)
        (void)heap.set_owner(hmem, nullptr);
    return handle;
}

// Turns a metafile back into a global block owned by the current task and ends its handle. A
// memory metafile gives up its own block; a disk metafile's bytes are copied into a new one, and
// its file is not touched.
HGLOBAL GetMetaFileBits(HMETAFILE hmf) {
    Session* session = Session::current();
    MetaFileObject* metafile = session ? find_metafile(*session, hmf) : nullptr;
    if (!metafile)
        return 0;
    GlobalHeap& heap = session->component<GlobalHeap>();
    HGLOBAL block = metafile->block();
    if (metafile->is_disk()) {
        bool ok = false;
        std::vector<uint8_t> bytes = bytes_of(*session, *metafile, ok);
        Result<uint16_t> made =
            heap.allocate(0x0002 /* GMEM_MOVEABLE */, static_cast<uint32_t>(bytes.size()));
        if (!ok || !made)
            return 0;
        // The lock lasts to the end of this branch, so it is released before the block changes
        // owner and is handed out.
        GlobalHeap::ScopedLock lock(heap, *made);
        std::memcpy(lock.data(), bytes.data(), bytes.size());
        block = *made;
    } else {
        // Taken out of the object first, because delete_metafile() below would otherwise free the
        // very block being returned.
        metafile->release_block();
    }
    (void)delete_metafile(*session, hmf);
    (void)heap.set_owner(block, Task::current());
    return block;
}

// Copies by way of a vector, so the source's lock is over before the new block is allocated or the
// file is written. A file name makes a disk metafile, null a memory one.
HMETAFILE CopyMetaFile(HMETAFILE hmf, LPCSTR file) {
    Session* session = Session::current();
    MetaFileObject* metafile = session ? find_metafile(*session, hmf) : nullptr;
    if (!metafile)
        return 0;
    bool ok = false;
    std::vector<uint8_t> bytes = bytes_of(*session, *metafile, ok);
    if (!ok)
        return 0;
    return file ? write_disk_metafile(*session, file, bytes)
                : make_memory_metafile(*session, bytes);
}

BOOL DeleteMetaFile(HMETAFILE hmf) {
    Session* session = Session::current();
    return session && delete_metafile(*session, hmf) ? TRUE : FALSE;
}

// Two things can fail: the block may be gone (`found`), or a record may be malformed or refused
// (`played`). What was drawn before such a record stays drawn.
BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf) {
    Session* session = Session::current();
    MetaFileObject* metafile = session ? find_metafile(*session, hmf) : nullptr;
    if (!metafile || !find_device_context(*session, hdc))
        return FALSE;
    bool played = false;
    MetaFilePlayer player(hdc);
    bool found = metafile->with_bytes(
        *session, [&](std::span<const uint8_t> bytes) { played = player.play(bytes); });
    return found && played ? TRUE : FALSE;
}

// Plays a single record, typically from an EnumMetaFile() callback. A null table is accepted only
// when `objects` is 0, and a record must be at least as long as its own size and function words.
void PlayMetaFileRecord(HDC hdc, HANDLETABLE* table, METARECORD* record, UINT objects) {
    if (!record || record->rdSize < kRecordHeadWords || (!table && objects))
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    // rdSize counts words including the 3 of the head, so a record of 5 words has 4 parameter
    // bytes, starting at byte 6.
    MetaRecord one(record->rdFunction,
                   std::span<const uint8_t>(bytes + 6, (size_t{record->rdSize} - 3) * 2));
    // The player works directly on the caller's table, so the slots a record fills or empties are
    // the caller's own.
    MetaFilePlayer player(
        hdc, std::span<uint16_t>(table ? table->objectHandle : nullptr, table ? objects : 0));
    (void)player.play_one(one);
}

// Hands each record to the callback and plays none itself; the metafile's bytes stay locked
// throughout. Returns TRUE only when the walk reaches the end: a callback that answers 0, or a
// malformed record, leaves `completed` false.
BOOL EnumMetaFile(HDC hdc, HMETAFILE hmf, MFENUMPROCPTR proc, LPARAM data) {
    Session* session = Session::current();
    MetaFileObject* metafile = session ? find_metafile(*session, hmf) : nullptr;
    if (!metafile || !proc)
        return FALSE;
    bool completed = false;
    bool found = metafile->with_bytes(*session, [&](std::span<const uint8_t> bytes) {
        MetaRecordCursor cursor(bytes);
        if (!cursor.valid())
            return;
        MetaFilePlayer player(hdc);
        // Comes before the loop because it sizes the object table from the header and notes the
        // context's selection.
        player.begin(cursor.header());
        std::vector<uint8_t> copy;
        for (;;) {
            MetaRecord record;
            MetaRecordCursor::Step step = cursor.next(record);
            if (step != MetaRecordCursor::Step::Record) {
                completed = step == MetaRecordCursor::Step::End;
                break;
            }
            // The program gets a copy of the record, at least a METARECORD long.
            size_t size = 6 + record.bytes().size();
            // The smallest record is 6 bytes while a METARECORD is 8, so the buffer is padded with
            // zeros. It is refilled for each record, so whatever the callback writes into it
            // reaches neither the metafile nor the next record.
            copy.assign(std::max(size, sizeof(METARECORD)), 0);
            std::memcpy(copy.data(), bytes.data() + cursor.offset(), size);
            std::span<uint16_t> table = player.table();
            if (!proc(hdc, reinterpret_cast<HANDLETABLE*>(table.data()),
                      reinterpret_cast<METARECORD*>(copy.data()), static_cast<short>(table.size()),
                      data))
                break;
        }
        // Runs after an early stop as well: it puts the old selection back and deletes the objects
        // left in the table.
        player.finish();
    });
    return found && completed ? TRUE : FALSE;
}

// Makes a recording context, whose recorder collects the calls until CloseMetaFile(). A file name
// is resolved now, so a bad one fails at once, but the file is not written until the close.
HDC CreateMetaFile(LPCSTR file) {
    Session* session = Session::current();
    if (!session)
        return 0;
    std::string dos_name;
    if (file) {
        DosResult<DosPath> path = session->component<FileSystem>().resolve(file);
        if (!path)
            return 0;
        dos_name = path->text();
    }
    HDC hdc = add_device_context(*session,
                                 std::make_unique<DeviceContext>(*session, DcKind::MetaFile,
                                                                 DeviceCaps::metafile(), nullptr));
    // The table owns the context by now, so it is found again through its handle to attach the
    // recorder.
    if (DeviceContext* dc = find_device_context(*session, hdc))
        dc->set_extension(
            std::make_unique<MetaFileRecorder>(*session, std::move(dos_name), dc->state()));
    return hdc;
}

HMETAFILE CloseMetaFile(HDC hdc) {
    // The recorder belongs to the context as its extension, so its file name and bytes must be
    // used before the context is deleted. The context goes even when no metafile could be made.
    MetaFileRecorder* recorder = recorder_of(hdc);
    if (!recorder)
        return 0;
    Session& session = *Session::current();
    HMETAFILE hmf = 0;
    // An empty name stands for a memory metafile, as CreateMetaFile() leaves it for a null file.
    if (recorder->file().empty())
        hmf = make_memory_metafile(session, recorder->finish(kMemoryMetaFile));
    else
        hmf =
            write_disk_metafile(session, recorder->file().c_str(), recorder->finish(kDiskMetaFile));
    (void)delete_device_context(session, hdc);
    return hmf;
}
