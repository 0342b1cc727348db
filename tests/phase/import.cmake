# Atom import: the driver runs one sub-command of the atom dialogue on an experiment, as the
# interactive editor would, so the import tests run it as a whole program on real files.
add_executable(atmins_driver ${CMAKE_CURRENT_LIST_DIR}/atmins_driver.cpp)
target_link_libraries(atmins_driver vorn_phase vorn_expfile vorn_dialog vorn_base)

file(GLOB VORN_IMPORT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/import/*_test.cpp)
add_executable(import_tests ${VORN_IMPORT_TEST_SOURCES})
target_link_libraries(import_tests vorn_phase vorn_test_support GTest::gtest_main)
target_compile_definitions(import_tests PRIVATE VORN_IMPORT_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/import")
add_dependencies(import_tests atmins_driver)
gtest_discover_tests(import_tests DISCOVERY_TIMEOUT 60)
