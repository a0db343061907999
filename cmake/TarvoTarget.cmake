# Common settings of every target of the project: warnings, sanitizers, defines.
#   tarvo_configure_target(<target>)
set(TARVO_SANITIZE "" CACHE STRING "Sanitizers to build with: '', 'address;undefined' or 'thread'")
option(TARVO_WERROR "Treat warnings as errors" OFF)
# Unity builds: a target's sources are compiled in batches, one translation unit a batch, so the
# headers they share are read and their templates compiled once a batch. A source that defines a
# file-local name another source of its target defines is compiled on its own
# (SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt).
option(TARVO_UNITY "Compile the libraries' and test programs' sources in batches (unity build)" ON)

# Compiles through ccache when it is installed. Paths below the source folder are hashed relative
# to it and the build folder is left out of the hash, so a clone in another folder (or another
# worktree) finds the objects of this one (their debug information names the folder that first
# compiled them).
option(TARVO_CCACHE "Compile through ccache when it is installed" ON)
macro(tarvo_use_ccache)
  find_program(CCACHE_PROGRAM ccache)
  if(CCACHE_PROGRAM AND TARVO_CCACHE)
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
                 ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    # A source compiled with a precompiled header (given with -include) is cached only when
    # ccache need not check the header's defines and time macros; the targets that use one
    # (tarvo_use_pch_launcher) compile through this. The others keep the checks: the splash
    # screen's notice shows the build date.
    set(TARVO_PCH_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
                           CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
                           ${CCACHE_PROGRAM})
  endif()
endmacro()

# Compiles a target that makes or uses a precompiled header through ccache, when it is used.
function(tarvo_use_pch_launcher target)
  if(TARVO_PCH_LAUNCHER)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${TARVO_PCH_LAUNCHER}")
  endif()
endfunction()

# A GoogleTest program reuses the test main's precompiled header, with its code model (see
# tests/support).
function(tarvo_use_test_main_pch target)
  target_precompile_headers(${target} REUSE_FROM tarvo_test_main)
  target_compile_options(${target} PRIVATE -fPIC)
  tarvo_use_pch_launcher(${target})
endfunction()

# Links with lld when the compiler can: it links the sanitized test programs and the server's
# shared library in a fraction of the time of the default linker.
option(TARVO_LLD "Link with lld when it is installed" ON)
macro(tarvo_use_lld)
  if(TARVO_LLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld TARVO_HAVE_LLD)
    if(TARVO_HAVE_LLD)
      add_link_options(-fuse-ld=lld)
    endif()
  endif()
endmacro()

# Compiles a target's sources in batches of eight.
function(tarvo_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # In a batch every source is an included file, so a type in an anonymous namespace would be
  # reported as if a header used it.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# The code the tests spend most of their CPU in is compiled with -O1 in the sanitized debug
# builds, still under the sanitizers: the test rig's machine (plcsim, racsim, libpvicom, the
# simulated time and CorvanServer's link and threads), which a machine test polls through for
# all of its simulated time, the lens geometry on CGAL, whose templates unoptimised take
# several times the CPU, and the tool-path planning with its plane geometry, which every edging
# cycle waits for (unoptimised, its small value types' accessors cost half its time), and the
# machine model, whose collision model checks every move of a cycle and whose polling thread runs
# for all of a rig's simulated time. Called at the top of a folder's CMakeLists.txt (the folders
# below it follow); sets TARVO_FOLDER_OPTIMIZED where it applies.
macro(tarvo_optimize_hot_folder)
  set(TARVO_FOLDER_OPTIMIZED FALSE)
  if(TARVO_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT TARVO_FUZZ)
    add_compile_options(-O1)
    set(TARVO_FOLDER_OPTIMIZED TRUE)
  endif()
endmacro()

function(tarvo_configure_target target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow
    -ffp-contract=off)
  if(TARVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE _FILE_OFFSET_BITS=64)
  get_target_property(type ${target} TYPE)
  if(TARVO_UNITY AND type STREQUAL "STATIC_LIBRARY")
    tarvo_unity_build(${target})
  endif()
  if(TARVO_SANITIZE)
    list(JOIN TARVO_SANITIZE "," san)
    target_compile_options(${target} PRIVATE -fsanitize=${san} -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    if("undefined" IN_LIST TARVO_SANITIZE AND "address" IN_LIST TARVO_SANITIZE
       AND NOT TARVO_FUZZ)
      # With AddressSanitizer on, the checks of every pointer use add little: a null or
      # out-of-range pointer faults or is caught where it is used. Left to it, they cost GCC a
      # third of its compile time and slow every unoptimised access. The arithmetic, shift,
      # division, bounds, enum, bool, return and unreachable checks stay.
      target_compile_options(${target} PRIVATE
        -fno-sanitize=alignment,null,object-size,vptr,pointer-overflow)
    endif()
    target_link_options(${target} PUBLIC -fsanitize=${san})
    if(type STREQUAL "EXECUTABLE")
      # A sanitized program is not position independent: a PIE of the size of a test program
      # carries over a million relative relocations (the sanitizers' data on every global and
      # check), which the loader would apply again at every start of every test.
      target_link_options(${target} PRIVATE -no-pie)
    endif()
  endif()
  if(TARVO_FUZZ)
    # Coverage for the fuzzer in every target; only the fuzz programs link its main.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# A library of one folder: every .cpp in it is compiled. DEPENDS are the targets its headers
# need (passed on to its users), PRIVATE those only its sources use. The layer check
# (scripts/check_layers.py) reads the list this writes and rejects an include of a folder the
# target does not depend on.
#   tarvo_folder_library(<target> [DEPENDS <targets>...] [PRIVATE <targets>...])
function(tarvo_folder_library target)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A folder of headers only, so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS} ${ARG_PRIVATE})
  else()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE})
    tarvo_configure_target(${target})
  endif()
  set_property(GLOBAL APPEND PROPERTY TARVO_LIBRARIES ${target})
  tarvo_record_layer(${target} "${ARG_DEPENDS};${ARG_PRIVATE}")
endfunction()

# Notes a target's folder and the targets it may use, for the layer check.
function(tarvo_record_layer target depends)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  list(JOIN depends "," joined)
  set_property(GLOBAL APPEND PROPERTY TARVO_LAYERS "${target}|${folder}|${joined}")
endfunction()

# Writes the notes of every target to <build>/tarvo_layers.txt (called once, at the end).
function(tarvo_write_layers)
  get_property(layers GLOBAL PROPERTY TARVO_LAYERS)
  list(JOIN layers "\n" text)
  file(WRITE ${PROJECT_BINARY_DIR}/tarvo_layers.txt "${text}\n")
endfunction()

# A test executable of one folder of tests/, registered with CTest suite by suite (the suites
# that run the simulators test by test; see tarvo_add_suites). Every test
# program shares the main of tests/support (a fresh data and log folder, the clock reset).
# THREADED names the suites that run threads: they carry the CTest label "concurrency" and are
# the ones the ThreadSanitizer build runs (in that build only they are registered).
#   tarvo_folder_tests(<name> DEPENDS <targets>... [THREADED <suites>...])
function(tarvo_folder_tests name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;THREADED" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(threaded_build FALSE)
  if(TARVO_SANITIZE STREQUAL "thread")
    set(threaded_build TRUE)
  endif()
  if(threaded_build AND ARG_THREADED)
    tarvo_threaded_sources(sources "${ARG_THREADED}" ${sources})
  endif()
  add_executable(${name} ${sources})
  if(TARVO_UNITY)
    tarvo_unity_build(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} tarvo_test_main)
  tarvo_use_test_main_pch(${name})
  tarvo_record_layer(${name} "${ARG_DEPENDS};tarvo_test_main")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    TARVO_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared"
    TARVO_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  tarvo_configure_target(${name})
  tarvo_simulator_suites(rig ${sources})
  if(ARG_THREADED)
    # A suite matches plain and as the instance of a parameterized suite.
    set(filter "")
    foreach(suite IN LISTS ARG_THREADED)
      string(APPEND filter "${suite}.*:*/${suite}.*:")
    endforeach()
    string(REGEX REPLACE ":$" "" filter "${filter}")
    tarvo_add_suites(${name} FILTER "${filter}" LABELS concurrency SIMULATOR ${rig}
                     WITHOUT_SIMULATOR ${rig_without})
    if(NOT threaded_build)
      tarvo_add_suites(${name} FILTER "-${filter}" SIMULATOR ${rig}
                       WITHOUT_SIMULATOR ${rig_without})
    endif()
    add_dependencies(tarvo_concurrency_tests ${name})
  elseif(NOT threaded_build)
    tarvo_add_suites(${name} SIMULATOR ${rig} WITHOUT_SIMULATOR ${rig_without})
  endif()
endfunction()

# The sources of a test folder that the ThreadSanitizer build compiles: the files that define a
# test of one of the threaded suites, and the files that define no test at all (helpers the
# others use). The build reads the sources again when one changes, so a threaded test moved into
# another file is found.
#   tarvo_threaded_sources(<out-var> "<suites>" <sources>...)
function(tarvo_threaded_sources out suites)
  set(kept "")
  set(ws "[ \t\r\n]*")
  foreach(source IN LISTS ARGN)
    file(READ ${source} text)
    if(NOT text MATCHES "(^|[^A-Za-z0-9_])(TYPED_)?TEST(_F|_P)?${ws}\\(")
      list(APPEND kept ${source})
      continue()
    endif()
    foreach(suite IN LISTS suites)
      if(text MATCHES "(^|[^A-Za-z0-9_])(TYPED_)?TEST(_F|_P)?${ws}\\(${ws}${suite}${ws},")
        list(APPEND kept ${source})
        break()
      endif()
    endforeach()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# Registers a GoogleTest program's tests with CTest once it is linked (cmake/TarvoSuiteTests.cmake
# lists them): a suite is one CTest test "<Suite>.*" run in one process of the program, since a
# sanitized program takes longer to start and end than most of its tests take to run; a failing
# test is named in the suite's output. The SIMULATOR suites (those of the sources that run plcsim
# or racsim, less the ones a source names in TARVO_SUITES_WITHOUT_SIMULATOR) are registered test
# by test with the label "simulator": their tests can take many seconds each (a whole suite in one
# process would be one long test that bounds the time of the run), and the machine's files one
# leaves in the program's data folder would change the next one's start-up.
#   tarvo_add_suites(<target> [FILTER <gtest filter>] [LABELS <labels>...]
#                    [SIMULATOR <suites>...] [WITHOUT_SIMULATOR <suites>...]
#                    [ENVIRONMENT <NAME=value>...])
# WITHOUT_SIMULATOR names the suites a source that can run the simulators declares free of them:
# run whole, a simulator they start fails at its start. Long tests that run no simulator (heavy
# geometry, say) are registered as CTest tests of their own too, without the label, where one of
# the program's sources names them, or their whole suite, in TARVO_TESTS_APART(...)
# (support/SuiteEntries.h): they then run side by side rather than one after another in one long
# entry.
function(tarvo_add_suites target)
  cmake_parse_arguments(ARG "" "FILTER" "LABELS;SIMULATOR;WITHOUT_SIMULATOR;ENVIRONMENT" ${ARGN})
  # The listing script reads the sources for TARVO_TESTS_APART after each link, so a source that
  # names a test there needs no new configure run.
  tarvo_target_cpp_sources(ARG_SOURCES ${target})
  get_property(counter TARGET ${target} PROPERTY TARVO_SUITE_LISTS)
  if(NOT counter)
    set(counter 0)
  endif()
  math(EXPR counter "${counter} + 1")
  set_property(TARGET ${target} PROPERTY TARVO_SUITE_LISTS ${counter})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites${counter}")
  # The listing script reads its settings from a file, so no value needs quoting on a command
  # line (the environment's entries are a list of their own).
  set(config "")
  foreach(var IN ITEMS FILTER LABELS SIMULATOR WITHOUT_SIMULATOR SOURCES ENVIRONMENT)
    string(APPEND config "set(TEST_${var} [==[${ARG_${var}}]==])\n")
  endforeach()
  string(APPEND config "set(TEST_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n")
  string(APPEND config "set(CTEST_FILE [==[${base}_tests.cmake]==])\n")
  # Written only when it changes: a changed setting (a suite moved to or from the simulator
  # suites) relinks the program, which lists its tests again; an unchanged one relinks nothing.
  file(WRITE ${base}_config.cmake.new "${config}")
  configure_file(${base}_config.cmake.new ${base}_config.cmake COPYONLY)
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${base}_tests.cmake
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
            -D CONFIG_FILE=${base}_config.cmake -P ${PROJECT_SOURCE_DIR}/cmake/TarvoSuiteTests.cmake
    VERBATIM)
  # The list is written again when the listing script or the settings change.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
               ${PROJECT_SOURCE_DIR}/cmake/TarvoSuiteTests.cmake
               ${PROJECT_SOURCE_DIR}/cmake/TarvoBracketQuote.cmake ${base}_config.cmake)
  file(WRITE ${base}_include.cmake
    "if(EXISTS \"${base}_tests.cmake\")\n"
    "  include(\"${base}_tests.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# The C++ sources of <target>, with absolute paths.
#   tarvo_target_cpp_sources(<out-var> <target>)
function(tarvo_target_cpp_sources out target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(found "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$")
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
      list(APPEND found ${source})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The suites defined in those of <sources> that run the simulators: a source that includes
# support/SimProcess.h (plcsim's and racsim's process), directly or through headers of tests/,
# less the suites it names in TARVO_SUITES_WITHOUT_SIMULATOR(...). Read when the build is
# configured.
# The suites named there come in <out-var>_without.
#   tarvo_simulator_suites(<out-var> <sources>...)
function(tarvo_simulator_suites out)
  set(suites "")
  set(all_without "")
  foreach(source IN LISTS ARGN)
    get_filename_component(source ${source} ABSOLUTE)
    tarvo_includes_simulator(uses ${source})
    if(uses)
      file(READ ${source} text)
      string(REGEX MATCHALL "(TYPED_)?TEST(_F|_P)?[ \t\r\n]*\\([ \t\r\n]*[A-Za-z0-9_]+" found "${text}")
      set(without "")
      if(text MATCHES "TARVO_SUITES_WITHOUT_SIMULATOR[ \t\r\n]*\\(([^)]*)\\)")
        string(REGEX REPLACE "[ \t\r\n]" "" named "${CMAKE_MATCH_1}")
        string(REPLACE "," ";" without "${named}")
      endif()
      set(defined "")
      foreach(match IN LISTS found)
        string(REGEX REPLACE ".*\\([ \t\r\n]*" "" suite "${match}")
        list(APPEND defined ${suite})
        if(NOT suite IN_LIST without)
          list(APPEND suites ${suite})
        endif()
      endforeach()
      list(APPEND all_without ${without})
      foreach(suite IN LISTS without)
        if(NOT suite IN_LIST defined)
          message(FATAL_ERROR "${source} names ${suite} in TARVO_SUITES_WITHOUT_SIMULATOR but "
                              "defines no test of it")
        endif()
      endforeach()
      # A changed list changes how the suites are registered.
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} ${suites} PARENT_SCOPE)
  set(${out}_without ${all_without} PARENT_SCOPE)
endfunction()

# Whether <file> includes support/SimProcess.h, directly or through the headers of tests/ (or of
# tests/UI/, the screens' tests' own include folder) it includes (each file is read once a
# configure run).
function(tarvo_includes_simulator out file)
  get_property(known GLOBAL PROPERTY "TARVO_SIMULATOR_${file}" SET)
  if(known)
    get_property(result GLOBAL PROPERTY "TARVO_SIMULATOR_${file}")
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY "TARVO_SIMULATOR_${file}" FALSE)
  set(result FALSE)
  get_filename_component(dir ${file} DIRECTORY)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" included "${line}")
    if(included STREQUAL "support/SimProcess.h")
      set(result TRUE)
    elseif(EXISTS ${dir}/${included})
      tarvo_includes_simulator(result ${dir}/${included})
    elseif(EXISTS ${PROJECT_SOURCE_DIR}/tests/${included})
      tarvo_includes_simulator(result ${PROJECT_SOURCE_DIR}/tests/${included})
    elseif(EXISTS ${PROJECT_SOURCE_DIR}/tests/UI/${included})
      # The screens' tests include their rigs from tests/UI as well.
      tarvo_includes_simulator(result ${PROJECT_SOURCE_DIR}/tests/UI/${included})
    endif()
    if(result)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY "TARVO_SIMULATOR_${file}" ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()
