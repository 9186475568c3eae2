set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Every target of the project runs on x86-64 with AVX2 and FMA.
add_compile_options(-mavx2 -mfma)

# GCC 12 misreads the framework's listener-list iterators as dangling pointers.
add_compile_options(-Wno-dangling-pointer)

# Warnings for the project's own sources; JUCE's module sources compile inside the
# shared-code target too, so the set is the one JUCE itself is clean under.
add_library(calmor_warnings INTERFACE)
target_link_libraries(calmor_warnings INTERFACE juce::juce_recommended_warning_flags)
target_compile_options(calmor_warnings INTERFACE -Wno-unused-parameter)
