/*
 * Implements the resource calls that programs make, as a chain of handles. FindResource gives a
 * handle that stands for a table entry, LoadResource turns it into a counted block of the global
 * heap, and LockResource and FreeResource go from the block back to its instance through the owner
 * record. LoadString goes straight to the module's table and makes no handle. Every call works on
 * the current session and gives its failure value when there is none.
 */
#include <algorithm>
#include <cstring>

#include "kernel/global_heap.h"
#include "kernel/instance.h"
#include "kernel/loader.h"
#include "kernel/resource.h"
#include "kernel/session.h"
#include "w16/api_kernel.h"
#include "w16/api_modules.h"
#include "w16/module.h"

using namespace w16;

namespace {

ResourceInfo* info_of(Session& session, HRSRC handle) {
    return session.handles().find_as<ResourceInfo>(handle);
}

// The instance and load record of a block LoadResource made, or null.
Instance::LoadedResource* loaded_of(Session& session, HGLOBAL block, Instance** owner) {
    // The session's record names the instance and the instance's list holds the count, so both
    // must know the block. The pointer returned leads into that list and must not be kept across a
    // change to it.
    Instance* instance = session.handles().find_as<Instance>(loaded_resource_owner(session, block));
    if (!instance)
        return nullptr;
    for (Instance::LoadedResource& loaded : instance->loaded_resources())
        if (loaded.block == block) {
            *owner = instance;
            return &loaded;
        }
    return nullptr;
}

} // namespace

HRSRC FindResource(HINSTANCE hInstance, LPCSTR lpName, LPCSTR lpType) {
    Session* session = Session::current();
    if (!session || !lpName || !lpType)
        return 0;
    Instance* instance = Loader::of(*session).instance_of(hInstance);
    if (!instance)
        return 0;
    // The API passes the name before the type; the lookup takes them the other way round.
    const W16Resource* entry = find_resource_entry(
        *session, instance->handle(), ResourceKey::from_api(lpType), ResourceKey::from_api(lpName));
    if (!entry)
        return 0;
    // One handle per resource of an instance, however often it is looked up.
    for (uint16_t handle : instance->resource_handles()) {
        ResourceInfo* known = info_of(*session, handle);
        if (known && known->entry() == entry)
            return handle;
    }
    uint16_t handle =
        session->handles().add(std::make_unique<ResourceInfo>(instance->handle(), entry));
    // Listed on the instance so that release_instance_resources can erase the handle when the
    // instance goes.
    if (handle)
        instance->resource_handles().push_back(handle);
    return handle;
}

// The HINSTANCE is not used, since the HRSRC already knows its instance.
HGLOBAL LoadResource(HINSTANCE, HRSRC hResInfo) {
    Session* session = Session::current();
    if (!session)
        return 0;
    ResourceInfo* info = info_of(*session, hResInfo);
    Instance* instance = info ? session->handles().find_as<Instance>(info->instance()) : nullptr;
    if (!instance)
        return 0;
    // Loading an entry again gives the same block with a higher count, so its callers share one
    // copy, including anything written into it.
    for (Instance::LoadedResource& loaded : instance->loaded_resources())
        if (loaded.entry == info->entry()) {
            ++loaded.loads;
            return loaded.block;
        }
    GlobalHeap& heap = session->component<GlobalHeap>();
    const W16Resource* entry = info->entry();
    auto block = heap.allocate(GMEM_MOVEABLE, entry->size);
    if (!block)
        return 0;
    // The block's life follows the load count and the instance, not the task that happened to load
    // it first.
    heap.set_owner(block.value(), nullptr);
    // An empty resource still gets a block and a record, but there is nothing to lock or copy.
    if (entry->size) {
        GlobalHeap::ScopedLock lock(heap, block.value());
        std::memcpy(lock.data(), entry->data, entry->size);
    }
    instance->loaded_resources().push_back({entry, block.value(), 1});
    note_loaded_resource(*session, block.value(), instance->handle());
    return block.value();
}

void* LockResource(HGLOBAL hResData) {
    Session* session = Session::current();
    if (!session)
        return nullptr;
    Instance* owner = nullptr;
    // Other blocks of the global heap get null here, even when their handles are valid.
    if (!loaded_of(*session, hResData, &owner))
        return nullptr;
    return session->component<GlobalHeap>().lock(hResData);
}

// FALSE is the success answer, whether or not the block went; TRUE means that it is no loaded
// resource. After two loads, the first call leaves a count of 1 and the second frees the block.
BOOL FreeResource(HGLOBAL hResData) {
    Session* session = Session::current();
    if (!session)
        return TRUE;
    Instance* owner = nullptr;
    Instance::LoadedResource* loaded = loaded_of(*session, hResData, &owner);
    if (!loaded)
        return TRUE;
    if (--loaded->loads > 0)
        return FALSE;
    (void)session->component<GlobalHeap>().free(hResData, LockedBlocks::Free);
    forget_loaded_resource(*session, hResData);
    // `loaded` points into this list and must not be used once the erase has run.
    auto& list = owner->loaded_resources();
    list.erase(std::remove_if(
                   list.begin(), list.end(),
                   [&](const Instance::LoadedResource& item) { return item.block == hResData; }),
               list.end());
    return FALSE;
}

DWORD SizeofResource(HINSTANCE, HRSRC hResInfo) {
    Session* session = Session::current();
    ResourceInfo* info = session ? info_of(*session, hResInfo) : nullptr;
    return info ? info->entry()->size : 0;
}

short LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, short nBufferMax) {
    Session* session = Session::current();
    if (!session || !lpBuffer || nBufferMax <= 0)
        return 0;
    auto text = load_string(*session, hInstance, uID);
    // A missing string leaves an empty text in the buffer, while the arguments refused above leave
    // it untouched.
    if (!text) {
        lpBuffer[0] = '\0';
        return 0;
    }
    // nBufferMax counts the terminating zero: with 5, "Windows" is stored as "Wind" and the answer
    // is 4.
    size_t length = std::min(text->size(), static_cast<size_t>(nBufferMax - 1));
    std::memcpy(lpBuffer, text->data(), length);
    lpBuffer[length] = '\0';
    return static_cast<short>(length);
}
