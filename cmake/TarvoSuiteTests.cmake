# Run after a test program is linked (cmake -P): lists its tests and writes the CTest file that
# registers them. A suite is one CTest test, "<Suite>.*", that runs all its tests in one process
# of the program: a sanitized test program takes far longer to start and end than most of its
# tests take to run. The suites of the sources that run the simulators (TEST_SIMULATOR) are
# registered test by test, with the label "simulator": a test on the simulators can take many
# seconds (a whole suite in one process would be one long test that bounds the time of the run),
# and each starts from a fresh data folder, as the machine's files it leaves would change the
# next test's start-up.
#
# Variables: TEST_EXECUTABLE, and CONFIG_FILE (written by tarvo_add_suites) setting
# TEST_WORKING_DIR, TEST_FILTER (a --gtest_filter or empty), TEST_LABELS (labels of every test),
# TEST_SIMULATOR (suites registered test by test), TEST_WITHOUT_SIMULATOR (suites declared free of
# the simulators by a source that can run them), TEST_SOURCES (the program's sources: the suites
# and tests they name in TARVO_TESTS_APART(...), support/SuiteEntries.h, run no simulator and are
# registered as tests of their own all the same, long tests that run side by side),
# TEST_ENVIRONMENT (NAME=value entries) and CTEST_FILE (the file written).
cmake_minimum_required(VERSION 3.25)
include(${CONFIG_FILE})

set(filter_arg "")
if(TEST_FILTER)
  set(filter_arg "--gtest_filter=${TEST_FILTER}")
endif()
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests ${filter_arg}
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT 60
  OUTPUT_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${output}")
endif()

# The suites ("Suite") and single tests ("Suite.Test") the sources name in TARVO_TESTS_APART(...),
# each defined there.
set(apart "")
foreach(source IN LISTS TEST_SOURCES)
  if(NOT EXISTS "${source}")
    continue()
  endif()
  file(READ "${source}" text)
  if(NOT text MATCHES "TARVO_TESTS_APART[ \t\r\n]*\\(([^)]*)\\)")
    continue()
  endif()
  string(REGEX REPLACE "[ \t\r\n]" "" named "${CMAKE_MATCH_1}")
  string(REPLACE "," ";" named "${named}")
  set(ws "[ \t\r\n]*")
  foreach(name IN LISTS named)
    if(name MATCHES "^([A-Za-z0-9_]+)\\.([A-Za-z0-9_]+)$")
      set(defines
          "(TYPED_)?TEST(_F|_P)?${ws}\\(${ws}${CMAKE_MATCH_1}${ws},${ws}${CMAKE_MATCH_2}${ws}\\)")
    else()
      set(defines "(TYPED_)?TEST(_F|_P)?${ws}\\(${ws}${name}${ws},")
    endif()
    if(NOT text MATCHES "${defines}")
      message(FATAL_ERROR "${source} names ${name} in TARVO_TESTS_APART but defines no test of it")
    endif()
  endforeach()
  list(APPEND apart ${named})
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/TarvoBracketQuote.cmake)

set(script "")

# Writes one CTest test: a name, the program's filter, how many tests it runs, its labels. A whole
# suite that its source declared free of the simulators is told so (TARVO_TEST_WITHOUT_SIMULATOR,
# read by support/SimProcess.h): a simulator started there fails.
function(add_entry name gtest_filter single cost labels declared_free)
  set(environment ${TEST_ENVIRONMENT})
  if(declared_free)
    list(APPEND environment "TARVO_TEST_WITHOUT_SIMULATOR=${name}")
  endif()
  set(properties_text "")
  if(environment)
    quoted(q "${environment}")
    set(properties_text " ENVIRONMENT ${q}")
  endif()
  quoted(qname "${name}")
  quoted(qexe "${TEST_EXECUTABLE}")
  quoted(qfilter "--gtest_filter=${gtest_filter}")
  quoted(qdir "${TEST_WORKING_DIR}")
  set(text "add_test(${qname} ${qexe} ${qfilter} --gtest_also_run_disabled_tests)\n")
  string(APPEND text "set_tests_properties(${qname} PROPERTIES WORKING_DIRECTORY ${qdir}")
  # A single test that is skipped shows as skipped; a suite passes or fails by all its tests (a
  # skip among them must not hide a failure).
  if(single)
    string(APPEND text " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  endif()
  # Without the timings of an earlier run, CTest starts the tests of more cost first.
  string(APPEND text " COST ${cost}")
  if(labels)
    quoted(qlabels "${labels}")
    string(APPEND text " LABELS ${qlabels}")
  endif()
  string(APPEND text "${properties_text})\n")
  string(APPEND script "${text}")
  set(script "${script}" PARENT_SCOPE)
endfunction()

# A disabled test or suite is not registered (GoogleTest lists it; it would never run).
set(suite "")
set(suite_tests "")
set(suites "")
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^  ")
    string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
    set(tests_${suite} "")
  else()
    string(STRIP "${line}" test)
    string(REGEX REPLACE " +#.*" "" test "${test}")
    if(suite MATCHES "^DISABLED_" OR test MATCHES "^DISABLED_")
      continue()
    endif()
    math(EXPR count_${suite} "${count_${suite}} + 1")
    list(APPEND tests_${suite} "${test}")
  endif()
endforeach()

foreach(suite IN LISTS suites)
  if(count_${suite} EQUAL 0)
    continue()
  endif()
  # "Instance/Suite" is the instance of parameterized suite "Suite", "Suite/0" of typed suite.
  string(REGEX REPLACE "^[^/]*/" "" plain "${suite}")
  string(REGEX REPLACE "/[0-9]+$" "" plain "${plain}")
  string(REGEX REPLACE "^([^/]*)/[0-9]+$" "\\1" typed "${suite}")
  set(rig FALSE)
  if(plain IN_LIST TEST_SIMULATOR OR typed IN_LIST TEST_SIMULATOR)
    set(rig TRUE)
  endif()
  set(whole_apart FALSE)
  if(plain IN_LIST apart OR typed IN_LIST apart)
    set(whole_apart TRUE)
  endif()
  if(rig)
    set(labels ${TEST_LABELS} simulator)
    foreach(test IN LISTS tests_${suite})
      add_entry("${suite}.${test}" "${suite}.${test}" TRUE 10 "${labels}" FALSE)
    endforeach()
  elseif(whole_apart)
    foreach(test IN LISTS tests_${suite})
      add_entry("${suite}.${test}" "${suite}.${test}" TRUE 10 "${TEST_LABELS}" FALSE)
    endforeach()
  else()
    # The tests named apart, each alone; the rest of the suite in one process.
    set(rest_filter "${suite}.*")
    set(separator "-")
    set(rest ${count_${suite}})
    foreach(test IN LISTS tests_${suite})
      if("${plain}.${test}" IN_LIST apart)
        add_entry("${suite}.${test}" "${suite}.${test}" TRUE 10 "${TEST_LABELS}" FALSE)
        string(APPEND rest_filter "${separator}${suite}.${test}")
        set(separator ":")
        math(EXPR rest "${rest} - 1")
      endif()
    endforeach()
    if(rest EQUAL 0)
      continue()
    endif()
    set(single FALSE)
    if(rest EQUAL 1)
      set(single TRUE)
    endif()
    set(declared_free FALSE)
    if(plain IN_LIST TEST_WITHOUT_SIMULATOR OR typed IN_LIST TEST_WITHOUT_SIMULATOR)
      set(declared_free TRUE)
    endif()
    add_entry("${suite}.*" "${rest_filter}" ${single} ${rest} "${TEST_LABELS}" ${declared_free})
  endif()
endforeach()

file(WRITE "${CTEST_FILE}" "${script}")
