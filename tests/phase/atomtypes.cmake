# Atom types and unit-cell contents: they reach the atom data file, so the tests link vorn_datafiles.
file(GLOB VORN_ATOMTYPES_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/atomtypes/*_test.cpp)
add_executable(atomtypes_tests ${VORN_ATOMTYPES_TEST_SOURCES})
target_link_libraries(atomtypes_tests vorn_phase vorn_datafiles vorn_test_support GTest::gtest_main)
gtest_discover_tests(atomtypes_tests DISCOVERY_TIMEOUT 60)
