if(NOT CALMOR_BUILD_TESTS)
    return()
endif()

# calmor_add_test_suite(<name> SOURCES <files...> [LABELS <labels...>] [RUN_SERIAL])
#
# One GoogleTest executable, linked to the shared code and the test helpers; CTest
# learns its cases when the tests run, so building needs no display. RUN_SERIAL keeps
# every other test from running beside a case of the suite.
function(calmor_add_test_suite name)
    cmake_parse_arguments(ARG "RUN_SERIAL" "TEST_PREFIX" "SOURCES;LABELS;LIBRARIES" ${ARGN})

    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE
        calmor_test_helpers
        calmor_shared
        calmor_warnings
        GTest::gtest
        GTest::gmock
        ${ARG_LIBRARIES})

    # Discovered tests keep only the first label of a list, so the labels travel as one
    # joined label; `ctest -L <label>` matches it as a regular expression.
    list(JOIN ARG_LABELS "_" label)
    gtest_discover_tests(${name}
        TEST_PREFIX "${ARG_TEST_PREFIX}"
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${label}" TIMEOUT 600 RUN_SERIAL ${ARG_RUN_SERIAL})
endfunction()

add_subdirectory(tests)
