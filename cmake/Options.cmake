# Build settings a maker or packager may change.

set(CALMOR_AAX_SDK_PATH "" CACHE PATH "Path to the AAX SDK; the AAX plug-in is built only when this is set")
set(CALMOR_UPDATE_SERVER "https://www.varnel-audio.example" CACHE STRING "Server asked for the latest version")
set(CALMOR_UPDATE_PATH "/latestversions/calmorprimo" CACHE STRING "Path of the latest-version text on the update server")
set(CALMOR_HOME_PAGE "https://www.varnel-audio.example" CACHE STRING "Maker's home page, opened from the footer")

set(CALMOR_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address (ASan + UBSan) or thread")
set_property(CACHE CALMOR_SANITIZE PROPERTY STRINGS "" address thread)

option(CALMOR_BUILD_TESTS "Build the tests" ON)
option(CALMOR_BUILD_BENCHMARKS "Build the benchmarks" ON)

# The About box's rights line names the year the plug-in was built.
string(TIMESTAMP CALMOR_BUILD_YEAR "%Y")
