# The plug-in and the one shared-code library that everything else links.

set(calmor_formats VST3)
if(CALMOR_AAX_SDK_PATH)
    juce_set_aax_sdk_path("${CALMOR_AAX_SDK_PATH}")
    list(APPEND calmor_formats AAX)
endif()

juce_add_plugin(CalmorPrimo
    PRODUCT_NAME "Calmor Primo"
    COMPANY_NAME "Varnel Audio"
    COMPANY_WEBSITE "${CALMOR_HOME_PAGE}"
    BUNDLE_ID "com.varnelaudio.calmorprimo"
    PLUGIN_MANUFACTURER_CODE Varn
    PLUGIN_CODE Clpr
    VERSION ${PROJECT_VERSION}
    FORMATS ${calmor_formats}
    VST3_CATEGORIES Fx Restoration
    AAX_CATEGORY ePlugInCategory_NoiseReduction
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# The AAX page-table file: the product name followed by "PageTable.xml", without
# spaces. Public, so that the AAX client registers the very name that the processor's
# AAX extension answers with.
get_target_property(calmor_product_name CalmorPrimo JUCE_PRODUCT_NAME)
string(REPLACE " " "" calmor_aax_page_table_file "${calmor_product_name}PageTable.xml")
target_compile_definitions(CalmorPrimo PUBLIC JucePlugin_AAXPageTableFile="${calmor_aax_page_table_file}")

# The VST3 plug-in compiles the framework's wrapper with our edits.
include(Vst3WrapperPatch)

if(TARGET CalmorPrimo_AAX)
    set_target_properties(CalmorPrimo_AAX PROPERTIES OUTPUT_NAME "Varnel_CalmorPrimo")
endif()

juce_add_binary_data(CalmorPrimoData
    NAMESPACE CalmorData
    HEADER_NAME CalmorData.h
    SOURCES "${PROJECT_SOURCE_DIR}/resources/fonts/DejaVuSans.ttf")

configure_file("${PROJECT_SOURCE_DIR}/cmake/BuildSettings.h.in"
               "${PROJECT_BINARY_DIR}/generated/BuildSettings.h" @ONLY)

file(GLOB_RECURSE calmor_sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/plugin/*.cpp"
    "${PROJECT_SOURCE_DIR}/vlib/*.cpp")
file(GLOB_RECURSE calmor_headers CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/plugin/*.h"
    "${PROJECT_SOURCE_DIR}/vlib/*.h")
# The framework's VST3 wrapper includes plugin/vst3/; the VST3 target lists it (Vst3WrapperPatch).
list(FILTER calmor_headers EXCLUDE REGEX "/plugin/vst3/")
target_sources(CalmorPrimo PRIVATE ${calmor_sources} ${calmor_headers})

target_include_directories(CalmorPrimo PUBLIC
    "${PROJECT_SOURCE_DIR}"
    "${PROJECT_BINARY_DIR}/generated")

# Module settings are public (modal loops only so tests can run the message loop): every consumer must see the same configuration as the
# library that compiled the modules.
target_compile_definitions(CalmorPrimo PUBLIC
    JUCE_WEB_BROWSER=0
    # On Linux the framework's networking and vlib's update request then use libcurl,
    # which NEEDS_CURL links there alone; elsewhere both use the system's networking.
    JUCE_USE_CURL=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_link_libraries(CalmorPrimo
    PRIVATE
        CalmorPrimoData
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_basics
        calmor_warnings
    PUBLIC
        juce::juce_recommended_config_flags)

# The framework's curl code uses a query that newer curl marks deprecated.
set_source_files_properties("${JUCE_MODULES_DIR}/juce_core/juce_core.cpp"
    TARGET_DIRECTORY CalmorPrimo
    PROPERTIES COMPILE_OPTIONS -Wno-deprecated-declarations)

# What tests, benchmarks and tools link: the shared code with the module headers and
# settings it was compiled with, without compiling the modules a second time.
add_library(calmor_shared INTERFACE)
target_link_libraries(calmor_shared INTERFACE CalmorPrimo CalmorPrimoData Threads::Threads)
target_include_directories(calmor_shared INTERFACE
    $<TARGET_PROPERTY:CalmorPrimo,INCLUDE_DIRECTORIES>)
target_compile_definitions(calmor_shared INTERFACE JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)

# Installing puts the VST3 bundle into the per-user VST3 folder.
set(CALMOR_VST3_BUNDLE "${PROJECT_BINARY_DIR}/CalmorPrimo_artefacts/$<CONFIG>/VST3/Calmor Primo.vst3")
set(CALMOR_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where installing puts the VST3 bundle")
install(DIRECTORY "${CALMOR_VST3_BUNDLE}" DESTINATION "${CALMOR_VST3_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
