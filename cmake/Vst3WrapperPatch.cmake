# The VST3 plug-in compiles the framework's VST3 wrapper from a copy with a few edits of our
# own, made here from the installed framework each time CMake configures, into the build tree.
# Each edit names the exact lines it replaces; when the installed wrapper does not hold them
# exactly once, the configure stops, so a framework update cannot drop an edit unnoticed.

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

calmor_replace_once(wrapper "refuse a state trailer that does not fit"
[==[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
]==] [==[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // The size comes from the blob: private data that does not fit in it beside
                // the zero word, the size word and the identifier is damage, and the state is
                // refused rather than read past its end.
                const auto trailerFrame = jucePrivDataIdentifierSize + 2 * sizeof (uint64);

                if (size < trailerFrame || privateDataSize > size - trailerFrame)
                    return;

                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
]==])

calmor_replace_once(wrapper "process over-long blocks in pieces"
[==[
            if      (processSetup.symbolicSampleSize == Vst::kSample32) processAudio<float>  (data);
            else if (processSetup.symbolicSampleSize == Vst::kSample64) processAudio<double> (data);
]==] [==[
            if      (processSetup.symbolicSampleSize == Vst::kSample32) processInPieces<float>  (data);
            else if (processSetup.symbolicSampleSize == Vst::kSample64) processInPieces<double> (data);
]==])

calmor_replace_once(wrapper "make room for the pieces when preparing"
[==[
        bufferMapper.updateFromProcessor (p);
        bufferMapper.prepare (bufferSize);
]==] [==[
        bufferMapper.updateFromProcessor (p);
        bufferMapper.prepare (bufferSize);
        preparePieces (bufferSize);
]==])

calmor_replace_once(wrapper "the pieces of an over-long block"
[==[
    //==============================================================================
    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
    {
]==] [==[
    //==============================================================================
    // The buffer mapper's channels hold the block size the plug-in was prepared for, yet some
    // hosts hand over longer blocks. Such a block runs in pieces of the prepared size, each
    // through views of the host's channels that start where the piece does. A block whose
    // buses do not fit the views (more buses or channels than the plug-in has) comes out
    // silent, as a block of such buses does at any length; a negative length is no block.
    void preparePieces (int blockSize)
    {
        const auto countChannels = [] (const std::vector<DynamicChannelMapping>& map)
        {
            return std::accumulate (map.cbegin(), map.cend(), (size_t) 0, [] (auto acc, const auto& bus)
            {
                return acc + bus.size();
            });
        };

        const auto& inputMap  = bufferMapper.getInputMap();
        const auto& outputMap = bufferMapper.getOutputMap();
        const auto numChannels = countChannels (inputMap) + countChannels (outputMap);

        preparedBlockSize = jmax (0, blockSize);
        pieceInputs .resize (inputMap .size());
        pieceOutputs.resize (outputMap.size());
        pieceChannels32.resize (numChannels);
        pieceChannels64.resize (numChannels);
    }

    template <typename FloatType>
    void processInPieces (Vst::ProcessData& data)
    {
        if (data.numSamples <= preparedBlockSize)
        {
            if (data.numSamples >= 0)
                processAudio<FloatType> (data);

            return;
        }

        auto& channels = getPieceChannels (detail::Tag<FloatType>{});
        auto piece = data;

        for (int64 start = 0; start < data.numSamples; start += preparedBlockSize)
        {
            size_t used = 0;

            if (preparedBlockSize == 0
                || ! viewBuses (data.inputs,  data.numInputs,  pieceInputs,  channels, used, start)
                || ! viewBuses (data.outputs, data.numOutputs, pieceOutputs, channels, used, start))
            {
                clearHostOutputs<FloatType> (data);
                return;
            }

            piece.inputs     = pieceInputs.data();
            piece.outputs    = pieceOutputs.data();
            piece.numSamples = (Steinberg::int32) jmin ((int64) preparedBlockSize, data.numSamples - start);
            processAudio<FloatType> (piece);
        }
    }

    template <typename FloatType>
    static bool viewBuses (Vst::AudioBusBuffers* buses, Steinberg::int32 numBuses,
                           std::vector<Vst::AudioBusBuffers>& views,
                           std::vector<FloatType*>& channels, size_t& used, int64 offset)
    {
        if (numBuses < 0 || (size_t) numBuses > views.size() || (numBuses > 0 && buses == nullptr))
            return false;

        for (size_t i = 0; i < (size_t) numBuses; ++i)
        {
            auto& view = views[i];
            view = buses[i];
            auto** hostChannels = getAudioBusPointer (detail::Tag<FloatType>{}, buses[i]);

            if (hostChannels == nullptr || view.numChannels <= 0)
                continue;

            if ((size_t) view.numChannels > channels.size() - used)
                return false;

            auto** viewChannels = channels.data() + used;
            used += (size_t) view.numChannels;

            for (Steinberg::int32 c = 0; c < view.numChannels; ++c)
                viewChannels[c] = hostChannels[c] != nullptr ? hostChannels[c] + offset : nullptr;

            getAudioBusPointer (detail::Tag<FloatType>{}, view) = viewChannels;
        }

        return true;
    }

    template <typename FloatType>
    static void clearHostOutputs (Vst::ProcessData& data)
    {
        for (Steinberg::int32 i = 0; data.outputs != nullptr && i < data.numOutputs; ++i)
            if (auto** hostChannels = getAudioBusPointer (detail::Tag<FloatType>{}, data.outputs[i]))
                for (Steinberg::int32 c = 0; c < data.outputs[i].numChannels; ++c)
                    if (hostChannels[c] != nullptr)
                        FloatVectorOperations::clear (hostChannels[c], (size_t) data.numSamples);
    }

    auto& getPieceChannels (detail::Tag<float>)  { return pieceChannels32; }
    auto& getPieceChannels (detail::Tag<double>) { return pieceChannels64; }

    int preparedBlockSize = 0;
    std::vector<Vst::AudioBusBuffers> pieceInputs, pieceOutputs;
    std::vector<float*> pieceChannels32;
    std::vector<double*> pieceChannels64;

    //==============================================================================
    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
    {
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
