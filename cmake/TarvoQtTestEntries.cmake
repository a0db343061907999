# Run after a QtTest program is linked (cmake -P): lists the test functions and their data rows of
# one of its classes (the program's "--class <Class> -datatags") and writes the CTest file that
# registers the class as several tests, "<program>.<Class>.<n>", each running a run of
# consecutive functions or rows ("function" or "function:row" on its command line) in the order
# the class declares them, with its initTestCase and cleanupTestCase, in a process of its own: a
# long class then runs side by side rather than as one long entry that bounds the time of the
# run. Each entry starts in a fresh data folder, as the whole class does.
#
# Variables: TEST_EXECUTABLE, and CONFIG_FILE (written by tarvo_qt_tests) setting TEST_NAME (the
# class's CTest name, "<program>.<Class>"), TEST_CLASS, TEST_ENTRIES (how many tests), TEST_PREFIX
# (the command before the program, e.g. xvfb-run and its arguments), TEST_ENVIRONMENT (NAME=value
# entries), TEST_LABELS, TEST_COST, TEST_WORKING_DIR and CTEST_FILE (the file written).
cmake_minimum_required(VERSION 3.25)
include(${CONFIG_FILE})

# The listing needs no display and ends before the leak check could mean anything.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          "${TEST_EXECUTABLE}" --class "${TEST_CLASS}" -datatags
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT 120
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR
    "Listing the functions of ${TEST_CLASS} in ${TEST_EXECUTABLE} failed (${result}):\n"
    "${output}${errors}")
endif()

# A line "<Class> <function>" or "<Class> <function> <row>": a unit that an entry runs whole.
# Rows of the class's global data table would name two rows a line; no class has one.
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(units "")
set(unit_functions "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^${TEST_CLASS} ([A-Za-z_][A-Za-z0-9_]*)( (.+))?$")
    continue()
  endif()
  set(function "${CMAKE_MATCH_1}")
  set(row "${CMAKE_MATCH_3}")
  if(row MATCHES "__global__")
    message(FATAL_ERROR "${TEST_CLASS}: a class with global data rows is not split")
  endif()
  # A CMake list cannot hold these; such a row is renamed or its class left whole.
  if(line MATCHES "[][;]")
    message(FATAL_ERROR "${TEST_CLASS}: the row \"${row}\" of ${function} has ; [ or ] in its "
                        "name and cannot be named on an entry's command line")
  endif()
  if(row STREQUAL "")
    list(APPEND units "${function}")
  else()
    list(APPEND units "${function}:${row}")
  endif()
  list(APPEND unit_functions "${function}")
  if(NOT DEFINED rows_${function})
    set(rows_${function} 0)
  endif()
  math(EXPR rows_${function} "${rows_${function}} + 1")
endforeach()
list(LENGTH units count)
if(count EQUAL 0)
  message(FATAL_ERROR "${TEST_CLASS} in ${TEST_EXECUTABLE} lists no test function:\n${output}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/TarvoBracketQuote.cmake)

set(entries ${TEST_ENTRIES})
if(entries GREATER count)
  set(entries ${count})
endif()

set(command "")
foreach(part IN LISTS TEST_PREFIX ITEMS "${TEST_EXECUTABLE}" --class "${TEST_CLASS}")
  quoted(q "${part}")
  string(APPEND command " ${q}")
endforeach()
set(properties "")
if(TEST_ENVIRONMENT)
  quoted(q "${TEST_ENVIRONMENT}")
  string(APPEND properties " ENVIRONMENT ${q}")
endif()
if(TEST_LABELS)
  quoted(q "${TEST_LABELS}")
  string(APPEND properties " LABELS ${q}")
endif()
quoted(qdir "${TEST_WORKING_DIR}")

# Entry n takes the units from count * (n - 1) / entries up to count * n / entries: runs that
# differ in length by one unit at most. A function whose rows all fall in one entry is named
# once, without its rows.
set(script "")
foreach(n RANGE 1 ${entries})
  math(EXPR first "${count} * (${n} - 1) / ${entries}")
  math(EXPR end "${count} * ${n} / ${entries} - 1")
  set(arguments "")
  set(previous "")
  foreach(i RANGE ${first} ${end})
    list(GET unit_functions ${i} function)
    if(function STREQUAL previous)
      continue()
    endif()
    set(previous "${function}")
    # The rows of this function inside the entry.
    set(inside 0)
    set(rows "")
    foreach(j RANGE ${i} ${end})
      list(GET unit_functions ${j} other)
      if(NOT other STREQUAL function)
        break()
      endif()
      math(EXPR inside "${inside} + 1")
      list(GET units ${j} unit)
      list(APPEND rows "${unit}")
    endforeach()
    if(inside EQUAL rows_${function})
      set(rows "${function}")
    endif()
    foreach(unit IN LISTS rows)
      quoted(q "${unit}")
      string(APPEND arguments " ${q}")
    endforeach()
  endforeach()
  quoted(qname "${TEST_NAME}.${n}")
  string(APPEND script "add_test(${qname}${command}${arguments})\n")
  string(APPEND script "set_tests_properties(${qname} PROPERTIES WORKING_DIRECTORY ${qdir}")
  string(APPEND script " COST ${TEST_COST}${properties})\n")
endforeach()

file(WRITE "${CTEST_FILE}" "${script}")
