#pragma once
// How the build registers a test program's suites with CTest (cmake/TarvoSuiteTests.cmake).

// Names the suites ("Suite": each of its tests) and single tests ("Suite.Test") of a source that
// run long without a simulator (heavy geometry, a large export): the build registers each such
// test as a CTest test of its own, beside one for the rest of its suite, so that they run side by
// side instead of one after another in a single long entry. A test registered alone starts in a
// fresh data folder, as a simulator test does. Written once at namespace scope:
//   TARVO_TESTS_APART(NPhaseKindPaths, NGMeshLens.CurvedLensesKeepTheirShelf);
#define TARVO_TESTS_APART(...) static_assert(true, "")
