#pragma once
// How the build registers a test program's suites with CTest (cmake/TarvoSuiteTests.cmake).

// Names the suites of a source whose tests run long without a simulator (heavy geometry, a
// large export): the build registers each of their tests as a CTest test of its own, so that they
// run side by side instead of one after another in a single long entry. Each test then starts in
// a fresh data folder, as a simulator test does. Written once at namespace scope:
//   TARVO_SUITES_TEST_BY_TEST(NGMeshLens);
#define TARVO_SUITES_TEST_BY_TEST(...) static_assert(true, "")
