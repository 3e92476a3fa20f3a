// The loader of a session: maps modules, binds their imports by ordinal, runs library entries
// and exit procedures, and keeps the usage counts.
//
// Imports are found as Windows 3.1 found them: a module already loaded under that module name,
// else the file NAME.DLL in the importing program's directory, the current directory, the
// Windows directory, the System directory and the directories of PATH, in that order. A module
// whose import cannot be bound (no such module, or no such ordinal in it) is refused whole, with
// the platform's message and an error code; a library whose load entry answers 0 too.
//
// A library's load entry runs on its first load, in the task (or automation thread) that caused
// it; its WEP runs with WEP_FREE_DLL when its usage falls to 0, before the libraries it imports
// are released. A program instance's imports are released when the instance goes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/component_set.h"
#include "kernel/module_error.h"

namespace w16 {

class Instance;
class Module;
class ModuleImage;
class Session;

class Loader final : public Component {
public:
    explicit Loader(Session& session);
    ~Loader() override;

    static Loader& of(Session& session);

    // LoadLibrary: a library or driver by DOS path (".DLL" added to a name without extension); a
    // bare file name is searched for on the current directory, the Windows and System
    // directories, the calling program's directory and PATH. Adds one usage and answers the
    // library's instance handle.
    ModuleResult<uint16_t> load_library(std::string_view dos_path);
    // FreeLibrary: takes back one usage that LoadLibrary gave (the instance or the module handle
    // of a library); the usages that importers' bindings hold are theirs alone.
    void free_library(uint16_t handle);

    // A new instance of the program at `full_dos_path`, its imports bound and its heap made;
    // the caller starts its task. `previous` receives the newest running instance before it.
    ModuleResult<uint16_t> load_program(const std::string& full_dos_path, uint16_t& previous);
    // An instance without a module file, for an inline task: a heap of `heap_size` bytes.
    uint16_t make_inline_instance(const std::string& name, uint16_t heap_size);
    // Ends a program instance: its imports are released, its mapping and heap go, and the module
    // with the last one.
    void release_instance(uint16_t instance);

    // The module a module or instance handle names, or null.
    Module* module_of(uint16_t handle) const;
    // The instance an instance handle names, or a library module's own instance; for a program
    // module the calling task's instance of it, else its oldest.
    Instance* instance_of(uint16_t handle) const;
    // By module name, full DOS path, or file name, without regard to case.
    Module* find_module(std::string_view name_or_path) const;

    // The full DOS path of the first file of that name on the search path, or empty.
    std::string search_file(std::string_view file_name, const std::string& program_directory,
                            bool program_directory_first) const;

    // The directories of PATH in the session's environment, searched last: read from the
    // session's settings ([environment] PATH, a DOS path list such as "C:\DOS;D:\TOOLS") when
    // the loader is made, none when it is not set; the automation may replace them.
    static std::vector<std::string> parse_path_list(std::string_view list);
    void set_search_path(std::vector<std::string> directories) {
        m_search_path = std::move(directories);
    }
    const std::vector<std::string>& search_path() const { return m_search_path; }

    uint16_t set_error_mode(uint16_t mode);

    // Runs just before an instance's mapping goes (a program's task has ended, a library's or
    // driver's last usage was freed, or the session ends), with its instance handle: what other
    // subsystems keep that points into the module's code (window classes, hooks, procedures)
    // must be dropped here. Hooks run newest first.
    void add_unload_hook(std::function<void(uint16_t instance)> hook) {
        m_unload_hooks.push_back(std::move(hook));
    }

private:
    ModuleResult<uint16_t> load_library_at(const std::string& full_dos_path, int depth);
    ModuleResult<uint16_t> load_import(std::string_view module_name, const std::string& importer,
                                       const std::string& program_directory, int depth);
    bool bind_imports(Instance& instance, const std::string& importer,
                      const std::string& program_directory, int depth, ModuleError& error);
    void release_imports(Instance& instance);
    void drop_library(Module& module);
    void destroy_module(Module& module);
    void destroy_instance(uint16_t instance);
    bool init_heap(Instance& instance, uint16_t heap_size);
    uint16_t add_handle(std::unique_ptr<class HandleObject> object);
    void tell_user(std::string text);

    Session& m_session;
    std::vector<uint16_t> m_modules; // live modules, in load order
    std::vector<std::function<void(uint16_t)>> m_unload_hooks;
    // The mappings of program instances that ended while others of their module run, by module:
    // the copies share one window class, whose procedure is the code of the copy that
    // registered it, so that code stays mapped until the module's last copy ends.
    std::map<uint16_t, std::vector<std::unique_ptr<ModuleImage>>> m_retired_images;
    std::vector<std::string> m_search_path;
    uint16_t m_error_mode = 0;
    bool m_session_ending = false;
};

} // namespace w16
