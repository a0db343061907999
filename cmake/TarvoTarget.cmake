# Common settings of every target of the project: warnings, sanitizers, defines.
#   tarvo_configure_target(<target>)
set(TARVO_SANITIZE "" CACHE STRING "Sanitizers to build with: '', 'address;undefined' or 'thread'")
option(TARVO_WERROR "Treat warnings as errors" OFF)

function(tarvo_configure_target target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow
    -ffp-contract=off)
  if(TARVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE _FILE_OFFSET_BITS=64)
  if(TARVO_SANITIZE)
    list(JOIN TARVO_SANITIZE "," san)
    target_compile_options(${target} PRIVATE -fsanitize=${san} -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=${san})
  endif()
endfunction()

# A library of one folder: every .cpp in it (and in the given extra folders) is compiled.
#   tarvo_folder_library(<target> [DEPENDS <targets>...])
function(tarvo_folder_library target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A folder of headers only, so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
  else()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
    tarvo_configure_target(${target})
  endif()
  set_property(GLOBAL APPEND PROPERTY TARVO_LIBRARIES ${target})
endfunction()

# A test executable of one folder of tests/, registered with CTest case by case.
#   tarvo_folder_tests(<name> DEPENDS <targets>...)
function(tarvo_folder_tests name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    TARVO_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared"
    TARVO_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  tarvo_configure_target(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
