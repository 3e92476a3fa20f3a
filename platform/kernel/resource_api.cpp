#include <algorithm>
#include <cstring>

#include "kernel/instance.h"
#include "kernel/loader.h"
#include "kernel/resource.h"
#include "kernel/session.h"
#include "w16/api_modules.h"
#include "w16/module.h"

using namespace w16;

namespace {

ResourceObject* resource_of(Session& session, HANDLE handle, ResourceObject::Role role) {
    ResourceObject* object = session.handles().find_as<ResourceObject>(handle);
    return object && object->role() == role ? object : nullptr;
}

} // namespace

HRSRC FindResource(HINSTANCE hInstance, LPCSTR lpName, LPCSTR lpType) {
    Session* session = Session::current();
    if (!session || !lpName || !lpType)
        return 0;
    Instance* instance = Loader::of(*session).instance_of(hInstance);
    if (!instance)
        return 0;
    const W16Resource* entry = find_resource_entry(
        *session, instance->handle(), ResourceKey::from_api(lpType), ResourceKey::from_api(lpName));
    if (!entry)
        return 0;
    // One handle per resource of an instance, however often it is looked up.
    for (uint16_t handle : instance->resource_handles()) {
        ResourceObject* known = resource_of(*session, handle, ResourceObject::Role::Info);
        if (known && known->entry() == entry)
            return handle;
    }
    uint16_t handle = session->handles().add(
        std::make_unique<ResourceObject>(ResourceObject::Role::Info, instance->handle(), entry));
    if (handle)
        instance->resource_handles().push_back(handle);
    return handle;
}

HGLOBAL LoadResource(HINSTANCE, HRSRC hResInfo) {
    Session* session = Session::current();
    if (!session)
        return 0;
    ResourceObject* info = resource_of(*session, hResInfo, ResourceObject::Role::Info);
    Instance* instance = info ? session->handles().find_as<Instance>(info->instance()) : nullptr;
    if (!instance)
        return 0;
    for (uint16_t handle : instance->resource_handles()) {
        ResourceObject* loaded = resource_of(*session, handle, ResourceObject::Role::Data);
        if (loaded && loaded->entry() == info->entry()) {
            ++loaded->load_count();
            return handle;
        }
    }
    auto data = std::make_unique<ResourceObject>(ResourceObject::Role::Data, instance->handle(),
                                                 info->entry());
    data->bytes().assign(info->entry()->data, info->entry()->data + info->entry()->size);
    data->load_count() = 1;
    uint16_t handle = session->handles().add(std::move(data));
    if (handle)
        instance->resource_handles().push_back(handle);
    return handle;
}

void* LockResource(HGLOBAL hResData) {
    Session* session = Session::current();
    ResourceObject* data =
        session ? resource_of(*session, hResData, ResourceObject::Role::Data) : nullptr;
    if (!data)
        return nullptr;
    ++data->lock_count();
    // A resource of no bytes still has an address, as a block of the global heap does.
    if (data->bytes().empty())
        data->bytes().reserve(1);
    return data->bytes().data();
}

BOOL FreeResource(HGLOBAL hResData) {
    Session* session = Session::current();
    ResourceObject* data =
        session ? resource_of(*session, hResData, ResourceObject::Role::Data) : nullptr;
    if (!data)
        return TRUE;
    if (--data->load_count() > 0)
        return FALSE;
    if (Instance* instance = session->handles().find_as<Instance>(data->instance())) {
        auto& handles = instance->resource_handles();
        handles.erase(std::remove(handles.begin(), handles.end(), hResData), handles.end());
    }
    session->handles().erase(hResData);
    return FALSE;
}

DWORD SizeofResource(HINSTANCE, HRSRC hResInfo) {
    Session* session = Session::current();
    ResourceObject* info =
        session ? resource_of(*session, hResInfo, ResourceObject::Role::Info) : nullptr;
    return info ? info->entry()->size : 0;
}

short LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, short nBufferMax) {
    Session* session = Session::current();
    if (!session || !lpBuffer || nBufferMax <= 0)
        return 0;
    auto text = load_string(*session, hInstance, uID);
    if (!text) {
        lpBuffer[0] = '\0';
        return 0;
    }
    size_t length = std::min(text->size(), static_cast<size_t>(nBufferMax - 1));
    std::memcpy(lpBuffer, text->data(), length);
    lpBuffer[length] = '\0';
    return static_cast<short>(length);
}
