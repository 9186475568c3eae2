#pragma once

// Code of our own that the framework's VST3 wrapper runs. cmake/Vst3WrapperPatch.cmake edits
// a copy of the wrapper to include this file after the framework's VST3 headers
// (juce_VST3Common.h among them) and to call into it; nothing else includes it.

#include <cmath>
#include <vector>

namespace vst3wrapper
{

/** True when the private data a state's trailer claims fits in the state beside the zero
    word, the size word and the identifier that frame it. The size comes from the blob, so a
    claim that does not fit is damage: the state is refused rather than read past its end.
*/
inline bool privateDataFits (Steinberg::uint64 stateSize, Steinberg::uint64 privateDataSize, size_t identifierSize)
{
    const auto trailerFrame = identifierSize + 2 * sizeof (Steinberg::uint64);
    return stateSize >= trailerFrame && privateDataSize <= stateSize - trailerFrame;
}

/** The step a parameter of steps takes when it is sent v: the nearest one, in the float that
    the parameter is sent (a switch takes the nearer end; a value that is not a number is off).
*/
inline double nearestStep (double v, Steinberg::int32 stepCount)
{
    const auto sent = (float) v;
    return std::isnan (sent) ? 0.0 : std::round (sent * (float) stepCount) / (double) stepCount;
}

/** Runs a host block that is longer than the plug-in was prepared for in pieces of the
    prepared size.

    The wrapper copies every block into channel buffers of its own (the framework's buffer
    mapper) that hold the prepared block size, and some hosts hand over longer blocks. So the
    wrapper itself must cut such a block, whatever the processor below does with long blocks:
    each piece goes through views of the host's channels that start where the piece does. A
    block whose buses do not fit the views (more buses or channels than the plug-in has)
    comes out silent, as a block of such buses does at any length; a negative length is no
    block.
*/
class BlockPieces
{
public:
    /** Sizes the views for the mapper's buses and the block size; allocates, so it runs
        where the wrapper prepares, never in the audio callback.
    */
    void prepare (const juce::ClientBufferMapper& mapper, int blockSize)
    {
        const auto countChannels = [] (const std::vector<juce::DynamicChannelMapping>& map) {
            size_t count = 0;
            for (const auto& bus : map)
                count += bus.size();
            return count;
        };

        const auto& inputMap = mapper.getInputMap();
        const auto& outputMap = mapper.getOutputMap();
        const auto numChannels = countChannels (inputMap) + countChannels (outputMap);

        preparedBlockSize = juce::jmax (0, blockSize);
        inputViews.resize (inputMap.size());
        outputViews.resize (outputMap.size());
        channels32.resize (numChannels);
        channels64.resize (numChannels);
    }

    /** Hands the block to processPiece whole when it fits the prepared size, else piece by
        piece; processPiece takes a Steinberg::Vst::ProcessData reference.
    */
    template <typename FloatType, typename ProcessPiece>
    void process (Steinberg::Vst::ProcessData& data, ProcessPiece&& processPiece)
    {
        if (data.numSamples <= preparedBlockSize)
        {
            if (data.numSamples >= 0)
                processPiece (data);

            return;
        }

        auto& channels = getChannels (juce::detail::Tag<FloatType> {});
        auto piece = data;

        for (Steinberg::int64 start = 0; start < data.numSamples; start += preparedBlockSize)
        {
            size_t used = 0;

            if (preparedBlockSize == 0
                || ! viewBuses (data.inputs, data.numInputs, inputViews, channels, used, start)
                || ! viewBuses (data.outputs, data.numOutputs, outputViews, channels, used, start))
            {
                clearHostOutputs<FloatType> (data);
                return;
            }

            piece.inputs = inputViews.data();
            piece.outputs = outputViews.data();
            piece.numSamples = (Steinberg::int32) juce::jmin ((Steinberg::int64) preparedBlockSize, data.numSamples - start);
            processPiece (piece);
        }
    }

private:
    // Points each view at the host's channels from the offset on, the channel pointers taken
    // from what is left of the prepared table; false when the buses do not fit it.
    template <typename FloatType>
    static bool viewBuses (Steinberg::Vst::AudioBusBuffers* buses, Steinberg::int32 numBuses,
                           std::vector<Steinberg::Vst::AudioBusBuffers>& views,
                           std::vector<FloatType*>& channels, size_t& used, Steinberg::int64 offset)
    {
        if (numBuses < 0 || (size_t) numBuses > views.size() || (numBuses > 0 && buses == nullptr))
            return false;

        for (size_t i = 0; i < (size_t) numBuses; ++i)
        {
            auto& view = views[i];
            view = buses[i];
            auto** hostChannels = juce::getAudioBusPointer (juce::detail::Tag<FloatType> {}, buses[i]);

            if (hostChannels == nullptr || view.numChannels <= 0)
                continue;

            if ((size_t) view.numChannels > channels.size() - used)
                return false;

            auto** viewChannels = channels.data() + used;
            used += (size_t) view.numChannels;

            for (Steinberg::int32 c = 0; c < view.numChannels; ++c)
                viewChannels[c] = hostChannels[c] != nullptr ? hostChannels[c] + offset : nullptr;

            juce::getAudioBusPointer (juce::detail::Tag<FloatType> {}, view) = viewChannels;
        }

        return true;
    }

    template <typename FloatType>
    static void clearHostOutputs (Steinberg::Vst::ProcessData& data)
    {
        for (Steinberg::int32 i = 0; data.outputs != nullptr && i < data.numOutputs; ++i)
            if (auto** hostChannels = juce::getAudioBusPointer (juce::detail::Tag<FloatType> {}, data.outputs[i]))
                for (Steinberg::int32 c = 0; c < data.outputs[i].numChannels; ++c)
                    if (hostChannels[c] != nullptr)
                        juce::FloatVectorOperations::clear (hostChannels[c], (size_t) data.numSamples);
    }

    auto& getChannels (juce::detail::Tag<float>) { return channels32; }
    auto& getChannels (juce::detail::Tag<double>) { return channels64; }

    int preparedBlockSize = 0;
    std::vector<Steinberg::Vst::AudioBusBuffers> inputViews, outputViews;
    std::vector<float*> channels32;
    std::vector<double*> channels64;
};

} // namespace vst3wrapper
