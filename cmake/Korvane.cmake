# Helpers shared by every subsystem folder.
#
# korvane_module(<folder> DEPS <targets...> UI_DEPS <targets...>)
#   Builds the data target korvane_<folder> from <folder>/*.cpp (Qt Core, Sql,
#   Network; no Widgets), the window target korvane_<folder>_ui from
#   <folder>/ui/*.cpp, and one test executable <folder>_tests holding every
#   <folder>/tests/tst_*.cpp (each registers with KORVANE_TEST_MAIN).
#   A target without sources yet is an interface target, so later folders can
#   already link it.

set(KORVANE_WARNINGS -Wall -Wextra -Werror -Wno-error=deprecated-declarations)

# Unity builds: the sources of a target are compiled in batches, so the Qt
# headers are parsed once a batch instead of once a file. A batch stays small
# enough that changing one file rebuilds quickly. KORVANE_UNITY=OFF compiles
# file by file (for tools that want one unit per file).
function(korvane_unity target)
    if(KORVANE_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${KORVANE_UNITY_BATCH})
    endif()
endfunction()

# Precompiled headers are built twice for the whole tree, not once per
# target: each is several hundred megabytes in a sanitizer build, and a
# header per target filled the build machine's disk. The hosts link the same
# Qt modules as the targets that reuse them at least, so the compiler accepts
# the header (-Winvalid-pch with -Werror reports any mismatch).
function(korvane_pch_host name)
    cmake_parse_arguments(KP "" "" "LIBS;HEADERS" ${ARGN})
    set(src ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
    if(NOT EXISTS ${src})
        file(WRITE ${src} "// Host of the shared precompiled header.\n")
    endif()
    add_library(${name} STATIC ${src})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${name} PRIVATE ${KP_LIBS})
    target_compile_options(${name} PRIVATE ${KORVANE_WARNINGS})
    target_precompile_headers(${name} PRIVATE ${KP_HEADERS})
endfunction()

function(korvane_pch_hosts)
    # Only the modules every consumer links: a module macro the host defines
    # and a consumer lacks makes the compiler refuse the header.
    korvane_pch_host(korvane_pch_data LIBS Qt6::Core Qt6::Sql
        HEADERS <QtCore/QtCore> <QtSql/QtSql>)
    korvane_pch_host(korvane_pch_ui LIBS Qt6::Core Qt6::Sql Qt6::Widgets
        HEADERS <QtCore/QtCore> <QtSql/QtSql> <QtWidgets/QtWidgets>)
endfunction()

function(korvane_pch target)
    target_precompile_headers(${target} REUSE_FROM korvane_pch_data)
endfunction()

function(korvane_pch_ui target)
    target_precompile_headers(${target} REUSE_FROM korvane_pch_ui)
endfunction()

# A module links only modules configured before it: a link to one of ours
# that is not a target yet would close a circle or depend on the order of the
# folders, and stops the configure naming both modules. Test executables are
# leaves of the graph, so their TEST_DEPS may name any module.
function(korvane_check_module_deps module)
    foreach(dep ${ARGN})
        if(dep MATCHES "^korvane_" AND NOT TARGET ${dep})
            message(FATAL_ERROR "Module graph: ${module} links ${dep}, which is configured after it "
                "(a module may link only modules configured before it; a circle between "
                "${module} and ${dep}?). Move the shared piece below both, or configure ${dep} first.")
        endif()
    endforeach()
endfunction()

function(korvane_module folder)
    cmake_parse_arguments(KM "" "" "DEPS;UI_DEPS;TEST_DEPS" ${ARGN})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
    korvane_check_module_deps(korvane_${folder} ${KM_DEPS} ${KM_UI_DEPS})

    file(GLOB data_sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    set(data_target korvane_${folder})
    list(FILTER data_sources EXCLUDE REGEX "/main\\.cpp$")
    set(has_cpp FALSE)
    foreach(f ${data_sources})
        if(f MATCHES "\\.cpp$")
            set(has_cpp TRUE)
        endif()
    endforeach()
    if(has_cpp)
        add_library(${data_target} STATIC ${data_sources})
        target_include_directories(${data_target} PUBLIC ${CMAKE_SOURCE_DIR})
        target_link_libraries(${data_target} PUBLIC Qt6::Core Qt6::Sql Qt6::Network Qt6::Xml Qt6::Concurrent ${KM_DEPS})
        target_compile_options(${data_target} PRIVATE ${KORVANE_WARNINGS})
        korvane_pch(${data_target})
        korvane_unity(${data_target})
    else()
        add_library(${data_target} INTERFACE)
        target_include_directories(${data_target} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${data_target} INTERFACE Qt6::Core Qt6::Sql ${KM_DEPS})
    endif()

    file(GLOB ui_sources CONFIGURE_DEPENDS ${dir}/ui/*.cpp ${dir}/ui/*.h ${dir}/ui/*.qrc)
    set(ui_target korvane_${folder}_ui)
    set(has_ui_cpp FALSE)
    foreach(f ${ui_sources})
        if(f MATCHES "\\.cpp$")
            set(has_ui_cpp TRUE)
        endif()
    endforeach()
    if(has_ui_cpp)
        add_library(${ui_target} STATIC ${ui_sources})
        target_link_libraries(${ui_target} PUBLIC ${data_target} Qt6::Widgets Qt6::PrintSupport ${KM_UI_DEPS})
        target_compile_options(${ui_target} PRIVATE ${KORVANE_WARNINGS})
        korvane_pch_ui(${ui_target})
        korvane_unity(${ui_target})
    else()
        add_library(${ui_target} INTERFACE)
        target_link_libraries(${ui_target} INTERFACE ${data_target} Qt6::Widgets ${KM_UI_DEPS})
    endif()

    if(KORVANE_TESTS)
        # The folder's tests are linked into one executable, <folder>_tests;
        # ctest runs it once per test class (the class is named after its file).
        file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/tst_*.cpp)
        if(tests)
            set(exe ${folder}_tests)
            add_executable(${exe} ${tests} ${CMAKE_SOURCE_DIR}/core/testsupport/TestMain.cpp)
            # PrintSupport too, so a folder without windows links what the
            # windows of the others need.
            target_link_libraries(${exe} PRIVATE ${ui_target} korvane_testsupport Qt6::Test Qt6::PrintSupport
                ${KM_TEST_DEPS})
            target_compile_options(${exe} PRIVATE ${KORVANE_WARNINGS})
            # Tests find their data through these, never through the working
            # directory. Only the tests see them, so the libraries compile the
            # same in every checkout.
            target_compile_definitions(${exe} PRIVATE
                KORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
            # The window header serves the tests too: a header holding QtTest
            # would be refused, since the test module defines its build folder
            # per target.
            target_precompile_headers(${exe} REUSE_FROM korvane_pch_ui)
            korvane_unity(${exe})
            # A batch includes every test file, so a test class holding a
            # member of a type local to its file would warn.
            target_compile_options(${exe} PRIVATE -Wno-subobject-linkage)
            foreach(test_source ${tests})
                get_filename_component(test_name ${test_source} NAME_WE)
                # The folder's test files are compiled together in batches:
                # each keeps its helpers and its class in a namespace named
                # after the file, so that equal helper names do not meet.
                file(STRINGS ${test_source} unit_namespace REGEX "^namespace ${test_name}_unit {")
                if(NOT unit_namespace)
                    message(FATAL_ERROR "${test_source}: put the test's code in "
                        "'namespace ${test_name}_unit { ... }' (the .moc include after it)")
                endif()
                add_test(NAME ${folder}/${test_name} COMMAND ${exe} ${test_name})
                # A freed block waits in a quarantine of 64 MB (not 256) before
                # it is handed out again: a use after free is still caught
                # within that, and a test touches far fewer new pages, which
                # on some machines cost as much as the test itself.
                set_tests_properties(${folder}/${test_name} PROPERTIES
                    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=64"
                    TIMEOUT 600)
            endforeach()
        endif()
    endif()
endfunction()

# moc runs through a wrapper that passes on only the project's include
# folders (see cmake/moc-own-includes.sh.in): with Qt's and the system's it
# spends seconds on each file reading their headers.
function(korvane_fast_moc)
    set(moc "")
    foreach(property IMPORTED_LOCATION IMPORTED_LOCATION_NONE IMPORTED_LOCATION_RELEASE
                     IMPORTED_LOCATION_RELWITHDEBINFO)
        get_target_property(location Qt6::moc ${property})
        if(location AND NOT moc)
            set(moc ${location})
        endif()
    endforeach()
    if(NOT moc OR NOT CMAKE_HOST_UNIX)
        return()
    endif()
    set(KORVANE_MOC ${moc})
    set(wrapper ${CMAKE_BINARY_DIR}/moc-own-includes.sh)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/moc-own-includes.sh.in ${wrapper} @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
    set(dirs ${CMAKE_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(t ${targets})
            get_target_property(type ${t} TYPE)
            if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
                continue()
            endif()
            get_target_property(automoc ${t} AUTOMOC)
            if(automoc)
                set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
            endif()
        endforeach()
    endwhile()
endfunction()
