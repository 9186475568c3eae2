#pragma once

#include "plugin/dsp/BandLimits.h"
#include "plugin/dsp/CalmorCoreProcessor.h"
#include "plugin/dsp/HFBiasFilter.h"
#include "plugin/dsp/HP3.h"
#include "vlib/dsp/BufferView.h"
#include "vlib/dsp/BypassCrossfade.h"
#include "vlib/dsp/BypassProcessorWrapper.h"
#include "vlib/dsp/MultichannelBuffer.h"
#include "vlib/dsp/RelaxedAtomic.h"
#include "vlib/dsp/Simd.h"
#include "vlib/dsp/SmoothIIRFilter.h"
#include "vlib/processor/AAXClientExtensions.h"
#include "vlib/processor/MyAudioProcessor.h"
#include "vlib/processor/SupportedSampleRates.h"

#include <array>

/** The plug-in's processor: its buses, parameters, band limits, state and editor,
    and the processing chain.

    Per block, on one or two channels: sample-rate guard, global bypass crossfade,
    stereo link of the detector, packing into four lanes (audio of the first and
    last channel, detector of the first and last channel), high-frequency bias,
    the 16-band engine, band meters, high-pass, low-pass, unpacking, and the end
    of the bypass crossfade. Parameter callbacks only store plain values that the
    audio thread picks up at the next block.
*/
class CalmorAudioProcessor : public vlib::MyAudioProcessor
{
public:
    using Sample = vlib::simd<16, float>;
    using LowPassFilter = vlib::SmoothIIRFilter<vlib::iir::Analog::lowPass2, vlib::iir::Method::matched, Sample, float, 1>;

    /** The chain's buffers hold at most this many samples, whatever block size the host
        announces; a longer block runs through them in pieces, with the same output.
    */
    static constexpr uint32_t maximumBufferLength = 4096;

    /** A smaller `bufferLength` than maximumBufferLength (at least 1), or a larger one,
        changes only the size of the pieces, never the output.
    */
    explicit CalmorAudioProcessor (uint32_t bufferLength = maximumBufferLength);
    ~CalmorAudioProcessor() override;

    /** Clears every stage's filter state; also the restart of the global bypass fade-in. */
    void reset() override;

    /** One or two channels, as many in as out; the plug-in has no other buses. */
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    void setStateInformation (const void* data, int sizeInBytes) override;

    const vlib::AAXClientExtensions& getAAXClientExtensions() const;

    juce::int32 getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                const juce::AudioChannelSet& mainOutputLayout,
                                                bool idForAudioSuite) const override;

    void prepareAudio (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using vlib::MyAudioProcessor::processAudio;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    struct AAXExt : public vlib::AAXClientExtensions
    {
        juce::String getPageFileName() const override;
    };

    AAXExt aaxExtensions;

    // The band limits under the factor-10 rule: the high limit is always at least
    // frequencyRatio times the low one. Written by the parameter callback and the state
    // restore on any thread; the audio thread takes the pair at the start of each block.
    AtomicBandLimits bandLimits { { BandLimits::minimumFrequency,
                                    juce::jmax (BandLimits::maximumFrequency,
                                                (BandLimits::minimumFrequency * BandLimits::minimumRatio)) } };
    const float frequencyRatio = BandLimits::minimumRatio;
    const float inverseFrequencyRatio = 1.0f / BandLimits::minimumRatio;

    /** A Range of r dB floors its bands at r times negativeRangeScale dB when r is negative,
        and lifts them by r times positiveRangeScale dB when it is positive.
    */
    static constexpr float negativeRangeScale = 0.6f;
    static constexpr float positiveRangeScale = 0.4f;

    static constexpr int numBands = CalmorCoreProcessor::numBands;
    static constexpr int numBandGroups = CalmorCoreProcessor::numGroups;

    /** The band meter record in band order, from the low limit up. */
    struct BandMeters
    {
        std::array<float, numBands> levels;   // square root of the block's peak detector power
        std::array<float, numBands> minGains; // the smallest gain of the block, 1 = unchanged
    };

    /** The record the audio thread left after its last block, read without a lock: each
        value whole, though a read may mix two consecutive blocks.
    */
    BandMeters getBandMeters() const noexcept;

    /** A run of adjacent bands. */
    using BandGroup = CalmorCoreProcessor::GroupBands;

    /** The bands each group governs, in group order: "R1" sets group 0, "R6" group 5. */
    static constexpr std::array<BandGroup, numBandGroups> bandGroups = [] {
        std::array<BandGroup, numBandGroups> groups {};

        for (int group = 0; group < numBandGroups; ++group)
            groups[(size_t) group] = CalmorCoreProcessor::bandsOfGroup (group);

        return groups;
    }();

    /** At a rate outside these the block passes untouched. Below the lowest the filters'
        formulas leave their range: the shelf's and the high-pass's tangents turn negative.
    */
    static constexpr double minimumSampleRate = vlib::SupportedSampleRates::minimum;
    static constexpr double maximumSampleRate = vlib::SupportedSampleRates::maximum;

    // The processing chain. Audio thread only, except the values the parameter
    // callback writes (group values, crossfade requests and the link target, all relaxed
    // atomics) and the engine's band meter record, which the editor reads. The pending
    // band limits and cut-offs are the audio thread's copy of bandLimits.
    CalmorCoreProcessor core;
    HP3 highPass;
    vlib::BypassProcessorWrapper<LowPassFilter, Sample> lowPass;
    HFBiasFilter hfBias;
    vlib::MultichannelBuffer<float> linkScratch;
    vlib::RelaxedAtomic<float> stereoLinkTarget { 0.0f }; // -STLINK / 100, in [-1, 0]
    juce::SmoothedValue<float> linkAmount { 0.0f };
    juce::SmoothedValue<float> linkGain { 1.0f };
    vlib::BypassCrossfade<float> bypassCrossfade;
    vlib::MultichannelBuffer<Sample> packed;
    vlib::MultichannelBuffer<float> detector;

protected:
    /** The band-limit pair, as doubles at the root. */
    void addToSavedState (juce::ValueTree& state) override;

private:
    // Static: the constructor evaluates it before the base exists.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void setLowFrequencyLimit (float frequency);
    void setHighFrequencyLimit (float frequency);
    void restoreBandLimits (const juce::ValueTree& state);

    /** Audio thread: hands the band-limit pair to the engine and both cut filters. */
    void takeBandLimits() noexcept;

    /** A block of any length, in pieces that fit the buffers. A block of no samples still
        runs once, so that the meters report it.
    */
    void processWholeBlock (const vlib::BufferView<float>& block);

    /** One piece of a block. A piece that `continuesBlock` takes no request, target or
        group value: every stage goes on as the block's first piece set it, so the pieces
        come out as the block handed whole. The piece that `endsBlock` leaves the meters
        and checks the block's input.
    */
    void processPiece (const vlib::BufferView<float>& piece, bool continuesBlock, bool endsBlock);
    void linkDetector (const vlib::BufferView<float>& piece, bool continuesBlock);
    void resetStagesWithBadState (bool inputWasSane);

    /** High-pass, low-pass and unpacking in one pass, when neither filter fades or
        glides in this piece; returns false, having done nothing else, when one does.
    */
    bool unpackThroughSteadyCutFilters (const vlib::BufferView<float>& piece, bool continuesBlock);

    /** The block's channels from the packed lanes, through the filters named. */
    template <bool throughHighPass, bool throughLowPass>
    void unpack (const vlib::BufferView<float>& block) noexcept;

    // What the chain was last prepared for. The buffers hold preparedPieceLength samples,
    // the smaller of the announced block size and the cap; 0 means not prepared.
    const uint32_t bufferLengthCap;
    uint32_t preparedPieceLength = 0;
    uint32_t preparedChannels = 0;

    // Taken at a block's first piece for all of it.
    bool linkMixes = false;
    bool blockInputSane = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalmorAudioProcessor)
};
