if(NOT CALMOR_BUILD_BENCHMARKS)
    return()
endif()

# calmor_add_benchmark(<name> SOURCES <files...>)
function(calmor_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})

    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE calmor_shared calmor_warnings benchmark::benchmark ${ARG_LIBRARIES})

    # A short run keeps every benchmark building and running with the tests.
    if(CALMOR_BUILD_TESTS)
        add_test(NAME ${name}.short
                 COMMAND ${name} --benchmark_min_time=0.01 --benchmark_repetitions=1)
        set_tests_properties(${name}.short PROPERTIES LABELS "benchmark" TIMEOUT 600)
    endif()
endfunction()

add_subdirectory(bench)
