find_package(JUCE 7.0.5 CONFIG REQUIRED)

if(CALMOR_BUILD_TESTS)
    find_package(GTest REQUIRED)
    enable_testing()
    include(GoogleTest)
endif()

if(CALMOR_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()

find_package(Threads REQUIRED)
