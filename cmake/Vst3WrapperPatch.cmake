# The VST3 plug-in compiles the framework's VST3 wrapper from a copy with a few edits of our
# own, made here from the installed framework each time CMake configures, into the build tree.
# Each edit names the exact lines it replaces; when the installed wrapper does not hold them
# exactly once, the configure stops, so a framework update cannot drop an edit unnoticed.
# The edits stay small: the code they add lives in plugin/vst3/WrapperAdditions.h, which the copy
# includes and the format check covers.

set(calmor_wrapper_original "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set(calmor_wrapper_unit "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
set(calmor_wrapper_patched "${PROJECT_BINARY_DIR}/framework/juce_VST3_Wrapper.cpp")

# calmor_replace_once(<content variable> <what the edit does> <lines to replace> <replacement>)
function(calmor_replace_once content_var what original replacement)
    string(FIND "${${content_var}}" "${original}" first)
    string(FIND "${${content_var}}" "${original}" last REVERSE)

    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR
            "The framework's VST3 wrapper is not the one our edits were written for: the lines "
            "that the edit '${what}' replaces are not in ${calmor_wrapper_original} exactly once. "
            "Check the edits in cmake/Vst3WrapperPatch.cmake against this framework version.")
    endif()

    string(REPLACE "${original}" "${replacement}" result "${${content_var}}")
    set(${content_var} "${result}" PARENT_SCOPE)
endfunction()

file(READ "${calmor_wrapper_original}" wrapper)
string(REPLACE "\r\n" "\n" wrapper "${wrapper}")

calmor_replace_once(wrapper "include our additions"
[==[
#include <juce_audio_processors/format_types/juce_VST3Common.h>
]==] [==[
#include <juce_audio_processors/format_types/juce_VST3Common.h>
#include "plugin/vst3/WrapperAdditions.h"
]==])

calmor_replace_once(wrapper "refuse a state trailer that does not fit"
[==[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
]==] [==[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                if (! vst3wrapper::privateDataFits (size, privateDataSize, jucePrivDataIdentifierSize))
                    return;

                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
]==])

calmor_replace_once(wrapper "a parameter reads back what it holds"
[==[
                if (! owner.vst3IsPlaying)
                    setValueAndNotifyIfChanged (param, (float) v);
]==] [==[
                if (! owner.vst3IsPlaying)
                    setValueAndNotifyIfChanged (param, (float) v);

                // A parameter of steps may hold another value than it was sent (a switch
                // takes the nearer end), at once or, while playing, once a block brings it:
                // the host reads back the step it holds, which is what it saves and restores.
                if (info.stepCount > 0)
                    valueNormalized = owner.vst3IsPlaying ? vst3wrapper::nearestStep (v, info.stepCount)
                                                          : (Vst::ParamValue) param.getValue();
]==])

calmor_replace_once(wrapper "process over-long blocks in pieces"
[==[
            if      (processSetup.symbolicSampleSize == Vst::kSample32) processAudio<float>  (data);
            else if (processSetup.symbolicSampleSize == Vst::kSample64) processAudio<double> (data);
]==] [==[
            if      (processSetup.symbolicSampleSize == Vst::kSample32) blockPieces.process<float>  (data, [this] (auto& piece) { processAudio<float>  (piece); });
            else if (processSetup.symbolicSampleSize == Vst::kSample64) blockPieces.process<double> (data, [this] (auto& piece) { processAudio<double> (piece); });
]==])

calmor_replace_once(wrapper "make room for the pieces when preparing"
[==[
        bufferMapper.updateFromProcessor (p);
        bufferMapper.prepare (bufferSize);
]==] [==[
        bufferMapper.updateFromProcessor (p);
        bufferMapper.prepare (bufferSize);
        blockPieces.prepare (bufferMapper, bufferSize);
]==])

calmor_replace_once(wrapper "the pieces beside the buffers they protect"
[==[
    ClientBufferMapper bufferMapper;
]==] [==[
    ClientBufferMapper bufferMapper;
    vst3wrapper::BlockPieces blockPieces;
]==])

calmor_replace_once(wrapper "refuse more buses than there are"
[==[
        if (numIns > numInputBuses || numOuts > numOutputBuses)
            return false;
]==] [==[
        // The framework answers false here, which a host reads as kResultOk.
        if (numIns > numInputBuses || numOuts > numOutputBuses)
            return kResultFalse;
]==])

calmor_replace_once(wrapper "refuse a negative maximum block size"
[==[
        if (canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue)
            return kResultFalse;

        processSetup = newSetup;
]==] [==[
        if (canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue)
            return kResultFalse;

        // No buffer can be sized for it: the framework's would throw out of the host's call.
        if (newSetup.maxSamplesPerBlock < 0)
            return kResultFalse;

        processSetup = newSetup;
]==])

# Written only when the edits or the framework changed, so configuring again rebuilds nothing.
file(WRITE "${calmor_wrapper_patched}.new" "${wrapper}")
configure_file("${calmor_wrapper_patched}.new" "${calmor_wrapper_patched}" COPYONLY)
file(REMOVE "${calmor_wrapper_patched}.new")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${calmor_wrapper_original}")

# The copy lives in the build tree, so the framework's includes relative to the wrapper's own
# folder ("../utility/...") are found through that folder.
set_source_files_properties("${calmor_wrapper_patched}" PROPERTIES
    INCLUDE_DIRECTORIES "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3")

# The VST3 target compiles the framework's client sources through this interface library;
# the copy takes the place of the unit that only includes the original wrapper.
get_target_property(calmor_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND calmor_client_sources "${calmor_wrapper_unit}" calmor_unit_index)
if(calmor_unit_index EQUAL -1)
    message(FATAL_ERROR "The framework's VST3 client no longer compiles ${calmor_wrapper_unit}; "
                        "cmake/Vst3WrapperPatch.cmake needs looking at for this framework version.")
endif()
list(REMOVE_AT calmor_client_sources ${calmor_unit_index})
list(APPEND calmor_client_sources "${calmor_wrapper_patched}")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${calmor_client_sources}")

# Listed with the plug-in, so that editors and their tooling know the file of our additions.
target_sources(CalmorPrimo_VST3 PRIVATE "${PROJECT_SOURCE_DIR}/plugin/vst3/WrapperAdditions.h")
