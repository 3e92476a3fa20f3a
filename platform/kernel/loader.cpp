/*
 * Loads programs and libraries into a session and takes them out again by usage count.
 * load_library turns a name into a full DOS path, load_library_at maps the file and registers a
 * module with its instance, and bind_imports fills the import slots, going back through
 * load_import to load_library_at for libraries not yet loaded. load_program and
 * make_inline_instance register a program's instance in a similar way. drop_library and
 * release_instance lower the count and at zero call destroy_module, whose instances give up the
 * libraries they import, so one unload can set off others.
 */
#include "kernel/loader.h"

#include <algorithm>
#include <cstring>

#include "kernel/ansi_text.h"
#include "kernel/instance.h"
#include "kernel/local_heaps.h"
#include "kernel/module.h"
#include "kernel/module_image.h"
#include "kernel/module_paths.h"
#include "kernel/program_start.h"
#include "kernel/resource.h"
#include "kernel/session.h"
#include "kernel/session_settings.h"
#include "kernel/system_message.h"
#include "kernel/task.h"
#include "w16/api_modules.h"

namespace w16 {

namespace {

// Deeper chains of libraries importing libraries are refused rather than followed.
constexpr int kMaxImportDepth = 16;

constexpr uint16_t kLoaderMessageStyle = 0x1010; // MB_OK | MB_ICONHAND | MB_SYSTEMMODAL
// What the loader tells the user when it cannot make room for a module.
constexpr const char* kNoMemoryText =
    "Insufficient memory to run this application. Quit one or more applications, make room on "
    "the disk, and then try again.";

// A colon counts too, so "A:TOOL.DLL" is taken as a path and not searched for.
bool has_directory(std::string_view path) {
    return path.find_first_of("\\/:") != std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::vector<std::string> Loader::parse_path_list(std::string_view list) {
    std::vector<std::string> directories;
    while (!list.empty()) {
        size_t cut = list.find(';');
        std::string_view entry = trimmed(list.substr(0, cut));
        // A trailing backslash names the same directory ("C:\TOOLS\"), except for a root.
        while (entry.size() > 3 && (entry.back() == '\\' || entry.back() == '/'))
            entry.remove_suffix(1);
        if (!entry.empty())
            directories.emplace_back(entry);
        if (cut == std::string_view::npos)
            break;
        list.remove_prefix(cut + 1);
    }
    return directories;
}

Loader::Loader(Session& session) : m_session(session) {
    ModuleImage::remove_stale_copies(session);
    if (auto path = session.component<SessionSettings>().get("environment", "PATH"))
        m_search_path = parse_path_list(*path);
}

Loader::~Loader() {
    // The session is ending: every task has ended, so what is left are libraries and drivers.
    // Their mappings go without WEP or unload hooks, newest first, as nothing may call into them
    // any more and the subsystems that hooked in may be gone already.
    m_session_ending = true;
    // destroy_module takes the handle off m_modules itself, and a handle that no longer names a
    // module is popped here, so the list shrinks on each turn and the loop ends.
    while (!m_modules.empty()) {
        Module* module = m_session.handles().find_as<Module>(m_modules.back());
        if (module)
            destroy_module(*module);
        else
            m_modules.pop_back();
    }
}

Loader& Loader::of(Session& session) {
    return session.component<Loader>();
}

uint16_t Loader::add_handle(std::unique_ptr<HandleObject> object) {
    // Results of 31 and below are error codes, so module and instance handles never take them.
    // The values below 32 are few, so after that many the table has no other value to give.
    HandleTable& handles = m_session.handles();
    for (int tries = 0; tries < 32; ++tries) {
        uint16_t handle = handles.add(std::move(object));
        // On 0 the object is gone as well, since add took it by value; a caller that gets 0 has
        // nothing left to free.
        if (handle == 0 || handle > 31)
            return handle;
        // take empties the slot again but the table's cursor has moved on, so the next add gives a
        // later value: starting at 30, the tries give 30, 31 and then 32, which is kept.
        object = handles.take(handle);
    }
    return 0;
}

void Loader::tell_user(std::string text) {
    show_system_message("Error", text, kLoaderMessageStyle);
}

// Answers the old mode so that a caller can put it back. The loader itself tests just the
// SEM_NOOPENFILEERRORBOX bit, which silences the message about a file that cannot be found.
uint16_t Loader::set_error_mode(uint16_t mode) {
    uint16_t previous = m_error_mode;
    m_error_mode = mode;
    return previous;
}

// The first directory that holds the file wins: current, Windows, system, the program's own, then
// those of PATH. With program_directory_first the program's own moves to the front, which is how
// imports are looked up. Answers the full path, or an empty string when no directory has the file.
std::string Loader::search_file(std::string_view file_name, const std::string& program_directory,
                                bool program_directory_first) const {
    std::vector<std::string> directories;
    if (program_directory_first && !program_directory.empty())
        directories.push_back(program_directory);
    directories.push_back(current_dos_directory(m_session));
    directories.push_back(windows_dos_directory(m_session));
    directories.push_back(system_dos_directory(m_session));
    if (!program_directory_first && !program_directory.empty())
        directories.push_back(program_directory);
    for (const std::string& directory : m_search_path)
        directories.push_back(directory);
    for (const std::string& directory : directories) {
        std::string candidate = full_dos_path(m_session, directory + "\\" + std::string(file_name));
        if (candidate.empty())
            continue;
        if (dos_file_exists(m_session, candidate))
            return candidate;
    }
    return {};
}

// Takes a module or an instance handle. The kind check in find_as tells them apart, and an
// instance leads to its module through the handle it stores.
Module* Loader::module_of(uint16_t handle) const {
    HandleTable& handles = m_session.handles();
    if (Module* module = handles.find_as<Module>(handle))
        return module;
    if (Instance* instance = handles.find_as<Instance>(handle))
        return handles.find_as<Module>(instance->module_handle());
    return nullptr;
}

// For a module handle this prefers the calling task's own instance, so a program running in
// several copies gets its own data; otherwise the oldest instance is given. Null when the module
// has no instance.
Instance* Loader::instance_of(uint16_t handle) const {
    HandleTable& handles = m_session.handles();
    if (Instance* instance = handles.find_as<Instance>(handle))
        return instance;
    Module* module = handles.find_as<Module>(handle);
    if (!module || module->instances().empty())
        return nullptr;
    uint16_t own = current_instance();
    for (uint16_t candidate : module->instances())
        if (candidate == own)
            return handles.find_as<Instance>(candidate);
    return handles.find_as<Instance>(module->instances().front());
}

Module* Loader::find_module(std::string_view name_or_path) const {
    HandleTable& handles = m_session.handles();
    // Module names are tried over the whole list before file names, so a module called by that
    // name wins over a file that happens to be called so.
    for (uint16_t handle : m_modules) {
        Module* module = handles.find_as<Module>(handle);
        if (module && ansi::equal_ignoring_case(module->name(), name_or_path))
            return module;
    }
    // A bare word without a dot can be a module name but not a file name, so there is nothing more
    // to compare.
    if (!has_directory(name_or_path) && name_or_path.find('.') == std::string_view::npos)
        return nullptr;
    std::string full = has_directory(name_or_path) ? full_dos_path(m_session, name_or_path) : "";
    for (uint16_t handle : m_modules) {
        Module* module = handles.find_as<Module>(handle);
        // Inline programs have no path and can be found by module name alone.
        if (!module || module->dos_path().empty())
            continue;
        // A name with a directory must equal the stored full path; a bare one such as "tool.dll"
        // is compared with the last part of the path, ignoring case.
        if (!full.empty()
                ? module->dos_path() == full
                : ansi::equal_ignoring_case(dos_file_name_of(module->dos_path()), name_or_path))
            return module;
    }
    return nullptr;
}

ModuleResult<uint16_t> Loader::load_library(std::string_view text) {
    // A name without an extension is a library's: ".DLL" is added, as Windows did.
    std::string dos_path(text);
    if (dos_file_name_of(dos_path).find('.') == std::string_view::npos)
        dos_path += ".DLL";
    std::string full;
    if (has_directory(dos_path)) {
        full = full_dos_path(m_session, dos_path);
    } else {
        // The extension is on by now, so a loaded library is usually matched by its file name, and
        // the disk is not searched even if another directory holds a file of the same name.
        if (Module* loaded = find_module(dos_path); loaded && !loaded->is_program()) {
            // The usage counts all holders, importers included, while the explicit load counts
            // what free_library may give back. Both go up for one LoadLibrary, or a later
            // FreeLibrary would be ignored.
            loaded->add_usage();
            loaded->add_explicit_load();
            return loaded->instances().front();
        }
        std::string program_directory;
        // Without a current instance the directory stays empty and search_file leaves it out.
        if (Instance* own = m_session.handles().find_as<Instance>(current_instance()))
            if (Module* module = module_of(own->handle()))
                program_directory = dos_directory_of(module->dos_path());
        full = search_file(dos_path, program_directory, false);
        if (full.empty()) {
            if (!(m_error_mode & SEM_NOOPENFILEERRORBOX))
                tell_user("Cannot find " + ansi::upper(dos_path) + ".");
            return ModuleError::FileNotFound;
        }
    }
    if (full.empty())
        return ModuleError::FileNotFound;
    auto loaded = load_library_at(full, 0);
    // load_library_at has already taken the usage, so just the explicit load is added here.
    if (loaded)
        if (Module* module = module_of(loaded.value()))
            module->add_explicit_load();
    return loaded;
}

// Answers the library's instance handle with one usage taken for the caller, whether the library
// was loaded already or is mapped now. The path must be in the full form that full_dos_path gives,
// as it is compared exactly with those of the loaded modules. On an error no usage is held and the
// new module is gone.
ModuleResult<uint16_t> Loader::load_library_at(const std::string& full_dos_path, int depth) {
    HandleTable& handles = m_session.handles();
    for (uint16_t handle : m_modules) {
        Module* module = handles.find_as<Module>(handle);
        if (module && module->dos_path() == full_dos_path) {
            if (module->is_program())
                return ModuleError::ProgramAsLibrary;
            module->add_usage();
            return module->instances().front();
        }
    }
    auto host = host_path_of(m_session, full_dos_path);
    if (!host)
        return ModuleError::PathNotFound;
    auto mapped = ModuleImage::map(m_session, *host);
    if (!mapped) {
        if (mapped.error() == ModuleError::FileNotFound && !(m_error_mode & SEM_NOOPENFILEERRORBOX))
            tell_user("Cannot find " + full_dos_path + ".");
        if (mapped.error() == ModuleError::OutOfMemory)
            tell_user(kNoMemoryText);
        return mapped.error();
    }
    std::unique_ptr<ModuleImage> image = std::move(mapped.value());
    const W16ModuleDefinition& definition = image->definition();
    if (definition.kind == W16_MODULE_TASK)
        return ModuleError::ProgramAsLibrary;
    // A second file with a module name already loaded is that module, as the module name is
    // what identifies a library to its importers.
    if (Module* same = find_module(definition.name)) {
        if (same->is_program())
            return ModuleError::ProgramAsLibrary;
        // The image just mapped is dropped on return; the caller shares the library loaded first.
        same->add_usage();
        return same->instances().front();
    }

    // These are copied out while the image is held here: it moves into the instance below, and if
    // no handle can be given it is destroyed together with its definition.
    uint16_t heap_size = definition.heap_size;
    W16LIBENTRYPTR entry = definition.library_entry;
    std::string name = ansi::upper(definition.name);
    auto module_kind = static_cast<ModuleKind>(definition.kind);
    uint16_t module_handle = add_handle(std::make_unique<Module>(name, full_dos_path, module_kind));
    if (!module_handle)
        return ModuleError::OutOfMemory;
    uint16_t instance_handle =
        add_handle(std::make_unique<Instance>(module_handle, std::move(image)));
    Module& module = *handles.find_as<Module>(module_handle);
    if (!instance_handle) {
        // The module is not in m_modules yet and has no instance, so removing its handle is
        // enough.
        handles.erase(module_handle);
        return ModuleError::OutOfMemory;
    }
    // The instance is added before the module is listed, because lookups in m_modules take
    // instances().front() without a check.
    module.add_instance(instance_handle);
    module.add_usage();
    // Listed before its imports are bound, so that a circular import ends: when A needs B and B
    // needs A, load_import finds A by name and adds a usage instead of mapping it again.
    m_modules.push_back(module_handle);
    Instance& instance = *handles.find_as<Instance>(instance_handle);

    ModuleError error = ModuleError::LibraryFailed;
    // What this library imports is searched for first in the library's own directory, not in that
    // of the program that started the chain.
    if (!bind_imports(instance, std::string(dos_file_name_of(full_dos_path)),
                      dos_directory_of(full_dos_path), depth, error)) {
        destroy_module(module);
        return error;
    }
    // The entry runs after binding because its code may already call through the import slots. The
    // scope makes the library's data segment current for the call and closes before the module can
    // be destroyed.
    if (entry) {
        short accepted;
        {
            DataSegmentScope scope(instance.data_segment());
            char command_line[] = "";
            accepted = entry(instance_handle, instance.data_segment(), heap_size, command_line);
        }
        if (!accepted) {
            destroy_module(module);
            return ModuleError::LibraryFailed;
        }
    }
    // Until here free_library ignores the module and drop_library skips WEP, so a library still in
    // its entry cannot be freed by handle.
    module.set_ready();
    return instance_handle;
}

// Answers the instance of the library with that module name and one usage taken, which
// bind_imports records on the importer. A program of that name cannot serve as an import.
ModuleResult<uint16_t> Loader::load_import(std::string_view module_name,
                                           const std::string& importer,
                                           const std::string& program_directory, int depth) {
    if (Module* loaded = find_module(module_name)) {
        if (loaded->is_program())
            return ModuleError::LibraryFailed;
        loaded->add_usage();
        return loaded->instances().front();
    }
    std::string file = ansi::upper(module_name) + ".DLL";
    std::string full = search_file(file, program_directory, true);
    if (full.empty()) {
        tell_user("Cannot find " + file + ", which " + importer + " needs.");
        return ModuleError::FileNotFound;
    }
    auto loaded = load_library_at(full, depth);
    if (!loaded)
        return loaded.error();
    Module* module = module_of(loaded.value());
    // The file was found by its name but importers go by module name: a GRAPH.DLL that calls
    // itself PLOT does not satisfy an import of GRAPH.
    if (!module || !ansi::equal_ignoring_case(module->name(), module_name)) {
        // The file is some other module: give its usage back.
        if (module)
            drop_library(*module);
        tell_user("Cannot find " + file + ", which " + importer + " needs.");
        return ModuleError::LibraryFailed;
    }
    return loaded;
}

bool Loader::bind_imports(Instance& instance, const std::string& importer,
                          const std::string& program_directory, int depth, ModuleError& error) {
    const W16ModuleDefinition* definition = instance.definition();
    if (!definition)
        return true;
    // A program's imports load at depth 1 and theirs at depth 2. A library at depth 16 still loads
    // if it imports nothing. No usage has been taken yet, so there is none to release.
    if (definition->imports_begin != definition->imports_end && depth >= kMaxImportDepth) {
        error = ModuleError::LibraryFailed;
        return false;
    }
    HandleTable& handles = m_session.handles();
    for (const W16Import* import = definition->imports_begin; import != definition->imports_end;
         ++import) {
        uint16_t exporter_handle = 0;
        // One usage is held per library however many entries are imported from it: 40 imports from
        // one library add a single entry to the list and count once.
        for (uint16_t held : instance.imported_modules()) {
            Module* held_module = handles.find_as<Module>(held);
            if (held_module && ansi::equal_ignoring_case(held_module->name(), import->module))
                exporter_handle = held;
        }
        if (!exporter_handle) {
            auto loaded = load_import(import->module, importer, program_directory, depth + 1);
            if (!loaded) {
                // A missing file keeps its own code, as WinExec reported it; anything else
                // wrong with a needed library is that library's failure.
                ModuleError why = loaded.error();
                error = (why == ModuleError::FileNotFound || why == ModuleError::OutOfMemory)
                            ? why
                            : ModuleError::LibraryFailed;
                // Gives back the libraries bound before this one, so a failed load leaves no usage
                // behind.
                release_imports(instance);
                return false;
            }
            exporter_handle = module_of(loaded.value())->handle();
            // load_import answers an instance, but the list holds module handles. The usage is
            // recorded before the entry is looked up, so that release_imports also covers a
            // library that lacks the entry.
            instance.imported_modules().push_back(exporter_handle);
        }
        Instance* exporter = instance_of(exporter_handle);
        const W16Export* entry = exporter && exporter->image()
                                     ? exporter->image()->find_export(import->ordinal)
                                     : nullptr;
        if (!entry) {
            tell_user(importer + " needs entry " + std::to_string(import->ordinal) + " of " +
                      ansi::upper(import->module) + ", which " +
                      std::string(dos_file_name_of(module_of(exporter_handle)->dos_path())) +
                      " does not have.");
            error = ModuleError::LibraryFailed;
            release_imports(instance);
            return false;
        }
        void (*address)(void) = entry->entry;
        // The address is copied as bytes, so the slot is not written through a pointer of another
        // function type.
        std::memcpy(import->slot, &address, sizeof address);
    }
    return true;
}

void Loader::release_imports(Instance& instance) {
    std::vector<uint16_t> held;
    // The list is emptied before any library is dropped, as dropping can run WEP and unload
    // further modules. A second call, as when destroy_instance follows a failed bind_imports,
    // finds nothing and cannot lower a count twice.
    held.swap(instance.imported_modules());
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        if (Module* module = m_session.handles().find_as<Module>(*it))
            drop_library(*module);
}

// Takes a module or instance handle and ignores programs and libraries still loading. With one
// LoadLibrary and one importer the usage is 2: the first FreeLibrary brings it to 1, and a second
// finds no explicit load and changes nothing.
void Loader::free_library(uint16_t handle) {
    Module* module = module_of(handle);
    if (!module || module->is_program() || !module->ready())
        return;
    // Only what LoadLibrary took is given back here: a FreeLibrary too many never unmaps code
    // that importers are bound to.
    if (!module->drop_explicit_load())
        return;
    drop_library(*module);
}

// Gives back one usage and unloads the library when none remains. The module may be destroyed on
// return, so callers must not touch it afterwards.
void Loader::drop_library(Module& module) {
    if (module.drop_usage() > 0)
        return;
    // WEP runs while the instance, its heap and its imports are still there, since its code may
    // use them. A library that did not finish loading is not told.
    if (module.ready()) {
        if (Instance* instance = instance_of(module.handle()); instance && instance->image()) {
            if (const W16Export* wep = instance->image()->find_export(std::string_view("WEP"))) {
                DataSegmentScope scope(instance->data_segment());
                reinterpret_cast<W16WEPPTR>(wep->entry)(WEP_FREE_DLL);
            }
        }
    }
    destroy_module(module);
}

void Loader::destroy_instance(uint16_t handle) {
    HandleTable& handles = m_session.handles();
    Instance* instance = handles.find_as<Instance>(handle);
    if (!instance)
        return;
    // Hooks run in reverse order of registration and before anything is released, so they still
    // find the instance by its handle.
    if (!m_session_ending)
        for (auto hook = m_unload_hooks.rbegin(); hook != m_unload_hooks.rend(); ++hook)
            (*hook)(handle);
    release_imports(*instance);
    release_instance_resources(m_session, *instance);
    // The heaps may not exist in this session, so the component is looked up and tested for null.
    if (LocalHeaps* heaps = m_session.find_component<LocalHeaps>())
        heaps->destroy(handle);
    Module* module = handles.find_as<Module>(instance->module_handle());
    // While another copy of the program remains, the mapping of an ended one is kept until the
    // module goes. The ending instance must still be in the module's list here: with two copies
    // the size is 2 and the image is kept; for the last the size is 1 and the image goes with the
    // instance.
    if (module && module->is_program() && module->instances().size() > 1 && instance->image())
        m_retired_images[module->handle()].push_back(instance->take_image());
    handles.erase(handle);
}

// Tears the module down whatever its usage count, so callers must have settled that first. The
// handle and the instance list are copied because the loop changes the list and the last line
// destroys the module.
void Loader::destroy_module(Module& module) {
    uint16_t module_handle = module.handle();
    std::vector<uint16_t> instances = module.instances();
    for (uint16_t instance : instances) {
        module.remove_instance(instance);
        destroy_instance(instance);
    }
    m_modules.erase(std::remove(m_modules.begin(), m_modules.end(), module_handle),
                    m_modules.end());
    // Images kept from ended copies go after the last instance is destroyed.
    m_retired_images.erase(module_handle);
    m_session.handles().erase(module_handle);
}

// A size of 0 asks for no heap and counts as success.
bool Loader::init_heap(Instance& instance, uint16_t heap_size) {
    if (heap_size == 0)
        return true;
    return m_session.component<LocalHeaps>().create(instance.data_segment(), 0, heap_size).ok();
}

// Maps the file anew for each copy, so each instance has its own image, while copies share one
// module. previous gets the newest instance already there, or 0 for the first copy.
ModuleResult<uint16_t> Loader::load_program(const std::string& full_dos_path, uint16_t& previous) {
    previous = 0;
    HandleTable& handles = m_session.handles();
    auto host = host_path_of(m_session, full_dos_path);
    if (!host)
        return ModuleError::PathNotFound;
    auto mapped = ModuleImage::map(m_session, *host);
    if (!mapped) {
        if (mapped.error() == ModuleError::OutOfMemory)
            tell_user(kNoMemoryText);
        return mapped.error();
    }
    std::unique_ptr<ModuleImage> image = std::move(mapped.value());
    const W16ModuleDefinition& definition = image->definition();
    if (definition.kind != W16_MODULE_TASK)
        return ModuleError::InvalidFormat;
    uint16_t heap_size = definition.heap_size;
    std::string name = ansi::upper(definition.name);

    // The module name decides, not the path: another program file with the same module name joins
    // the module already loaded, and its imports are then searched for from that module's
    // directory.
    Module* module = find_module(name);
    if (module && !module->is_program())
        return ModuleError::InvalidFormat;
    bool new_module = module == nullptr;
    if (new_module) {
        uint16_t made = add_handle(std::make_unique<Module>(name, full_dos_path, ModuleKind::Task));
        if (!made)
            return ModuleError::OutOfMemory;
        module = handles.find_as<Module>(made);
        module->set_ready();
        m_modules.push_back(made);
    } else if (!module->instances().empty()) {
        // Read before the new instance is added, or the program would be given itself as the
        // previous one.
        previous = module->instances().back();
    }
    uint16_t module_handle = module->handle();
    uint16_t instance_handle =
        add_handle(std::make_unique<Instance>(module_handle, std::move(image)));
    if (!instance_handle) {
        // A module that was there before belongs to the copies still running and must stay.
        if (new_module)
            destroy_module(*module);
        return ModuleError::OutOfMemory;
    }
    module->add_instance(instance_handle);
    module->add_usage();
    Instance& instance = *handles.find_as<Instance>(instance_handle);

    ModuleError error = ModuleError::LibraryFailed;
    bool bound = bind_imports(instance, std::string(dos_file_name_of(module->dos_path())),
                              dos_directory_of(module->dos_path()), 0, error);
    // The heap is tried only once the imports are bound, so bound tells which of the two failed
    // and which error to answer. release_instance also removes the module when this was its sole
    // copy.
    if (!bound || !init_heap(instance, heap_size)) {
        release_instance(instance_handle);
        return bound ? ModuleError::OutOfMemory : error;
    }
    return instance_handle;
}

// Makes a new module on each call, without looking for one of the same name. There is no file, so
// nothing is mapped or bound; just the heap can be set up. Answers 0 on failure, with whatever was
// registered removed again.
uint16_t Loader::make_inline_instance(const std::string& name, uint16_t heap_size) {
    HandleTable& handles = m_session.handles();
    uint16_t module_handle =
        add_handle(std::make_unique<Module>(ansi::upper(name), "", ModuleKind::Task));
    if (!module_handle)
        return 0;
    Module& module = *handles.find_as<Module>(module_handle);
    module.set_ready();
    m_modules.push_back(module_handle);
    uint16_t instance_handle = add_handle(std::make_unique<Instance>(module_handle, nullptr));
    if (!instance_handle) {
        destroy_module(module);
        return 0;
    }
    module.add_instance(instance_handle);
    module.add_usage();
    if (!init_heap(*handles.find_as<Instance>(instance_handle), heap_size)) {
        release_instance(instance_handle);
        return 0;
    }
    return instance_handle;
}

// Ends one copy of a program. The module is looked up first, because module_of goes through the
// instance that is about to be destroyed.
void Loader::release_instance(uint16_t handle) {
    Instance* instance = m_session.handles().find_as<Instance>(handle);
    if (!instance)
        return;
    Module* module = module_of(handle);
    // Must come before remove_instance: destroy_instance judges by the length of the module's list
    // whether other copies remain.
    destroy_instance(handle);
    if (!module)
        return;
    module->remove_instance(handle);
    // The last copy takes the module with it; for two copies the usage falls from 2 to 1 and the
    // module stays.
    if (module->drop_usage() <= 0 && module->is_program())
        destroy_module(*module);
}

} // namespace w16
