# Helpers for the w16 platform's modules and tests.

add_custom_target(w16_modules)
# The test programs' own fixture modules: built for the tests, never for a session that runs.
add_custom_target(w16_test_modules)

# w16_add_module(<target> DOSNAME <KESTRA.EXE> [SYSTEM] [FIXTURE] [RC <file.rc>] SOURCES <src>...)
#
# A module is a host shared object that carries its module definition. Sessions copy it into
# drive C: under its DOS name and the loader maps a private copy per instance (programs) or per
# session (libraries and drivers), so everything in it is hidden and bound to itself.
# SYSTEM marks the system's own code (Kestra, Quillmar, X_Kestra): it is compiled with the guard
# that keeps the host's file, process and network functions out of reach. FIXTURE marks a module
# that only the tests load.
function(w16_add_module target)
    cmake_parse_arguments(M "SYSTEM;FIXTURE" "DOSNAME;RC" "SOURCES" ${ARGN})
    # Sessions install a module under this name, and DOS sees only stored 8.3 names in upper case.
    if(NOT M_DOSNAME MATCHES "^[A-Z0-9_$~!#%&@^'(){}-]+\\.[A-Z0-9_$~!#%&@^'(){}-]+$")
        message(FATAL_ERROR "w16_add_module(${target}): DOSNAME '${M_DOSNAME}' is no 8.3 name in upper case")
    endif()
    string(REGEX MATCH "^[^.]+" dos_base "${M_DOSNAME}")
    string(REGEX MATCH "[^.]+$" dos_extension "${M_DOSNAME}")
    string(LENGTH "${dos_base}" dos_base_length)
    string(LENGTH "${dos_extension}" dos_extension_length)
    if(dos_base_length GREATER 8 OR dos_extension_length GREATER 3)
        message(FATAL_ERROR "w16_add_module(${target}): DOSNAME '${M_DOSNAME}' is no 8.3 name in upper case")
    endif()
    set(sources ${M_SOURCES})
    if(M_RC)
        get_filename_component(rc_abs ${M_RC} ABSOLUTE)
        set(rc_out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
        # rescomp names the headers and pictures it read in the dependency file, so changing a
        # picture compiles the resources again.
        add_custom_command(
            OUTPUT ${rc_out}
            COMMAND rescomp ${rc_abs} ${rc_out} ${rc_out}.d
            DEPENDS rescomp ${rc_abs}
            DEPFILE ${rc_out}.d
            WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
            COMMENT "Compiling resources of ${M_DOSNAME}")
        list(APPEND sources ${rc_out})
        set_property(SOURCE ${rc_out} APPEND PROPERTY OBJECT_DEPENDS ${rc_abs})
    endif()
    add_library(${target} MODULE ${sources})
    set_target_properties(${target} PROPERTIES
        PREFIX "" SUFFIX "" OUTPUT_NAME ${M_DOSNAME}
        LIBRARY_OUTPUT_DIRECTORY ${W16_MODULE_DIR}
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/include)
    target_link_options(${target} PRIVATE -Wl,-Bsymbolic)
    if(M_SYSTEM)
        target_compile_definitions(${target} PRIVATE W16_SYSTEM_CODE=1)
        target_compile_options(${target} PRIVATE
            -include ${PROJECT_SOURCE_DIR}/platform/include/w16/system_guard.h)
    endif()
    if(M_RC)
        # The resource table of a module is found by the name its module definition uses.
        target_compile_definitions(${target} PRIVATE W16_HAS_RESOURCES=1)
    endif()
    if(M_FIXTURE)
        add_dependencies(w16_test_modules ${target})
    else()
        add_dependencies(w16_modules ${target})
    endif()
endfunction()

# w16_add_test(<target> <src>...)
#
# A GoogleTest executable linked against the platform; every test case becomes a CTest test
# with a timeout. All modules are built first, since tests start sessions that load them.
function(w16_add_test target)
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE w16 GTest::gtest GTest::gtest_main GTest::gmock)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform
                               ${PROJECT_SOURCE_DIR}/platform/include ${PROJECT_SOURCE_DIR}/tests)
    add_dependencies(${target} w16_modules w16_test_modules)
    include(GoogleTest)
    # Parameterized cases carry names of their own; the parameter's printed value stays out of
    # the test's name.
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        NO_PRETTY_VALUES
        PROPERTIES TIMEOUT 300
        ENVIRONMENT "W16_MODULE_DIR=${W16_MODULE_DIR}")
endfunction()
