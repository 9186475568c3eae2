#include "plugin/processor/CalmorAudioProcessor.h"
#include "plugin/editor/CalmorAudioProcessorEditor.h"
#include "plugin/parameters/ParameterIDs.h"
#include "vlib/dsp/SaneState.h"

#include <algorithm>
#include <cmath>

namespace
{

static_assert (ParameterIDs::ranges.size() == CalmorCoreProcessor::numGroups, "one Range per band group");

constexpr bool groupsTileTheBands() noexcept
{
    int next = 0;

    for (const auto& group : CalmorAudioProcessor::bandGroups)
    {
        if (group.count == 0 || group.firstBand != next)
            return false;

        next += group.count;
    }

    return next == CalmorAudioProcessor::numBands;
}

static_assert (groupsTileTheBands(), "each group one run of adjacent bands, in group order");

// The band group a Range governs, or -1 for any other parameter.
int rangeGroupOf (const juce::String& parameterID) noexcept
{
    for (size_t group = 0; group < ParameterIDs::ranges.size(); ++group)
        if (parameterID == ParameterIDs::ranges[group])
            return (int) group;

    return -1;
}

} // namespace

CalmorAudioProcessor::CalmorAudioProcessor (uint32_t bufferLength)
    : vlib::MyAudioProcessor (createParameterLayout(),
                              BusesProperties()
                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      bufferLengthCap (juce::jmax (1u, bufferLength))
{
    listenToParameters (juce::StringArray (ParameterIDs::all.data(), (int) ParameterIDs::all.size()));
}

CalmorAudioProcessor::~CalmorAudioProcessor() = default;

//==============================================================================
juce::AudioProcessorEditor* CalmorAudioProcessor::createEditor()
{
    return new CalmorAudioProcessorEditor (*this);
}

bool CalmorAudioProcessor::hasEditor() const
{
    return true;
}

//==============================================================================
CalmorAudioProcessor::BandMeters CalmorAudioProcessor::getBandMeters() const noexcept
{
    // The engine keeps its bands in lane order.
    BandMeters meters;

    for (int band = 0; band < numBands; ++band)
        meters.levels[(size_t) band] = core.bandLevels[CalmorCoreProcessor::laneOfBand (band)].load();

    for (int band = 0; band < numBands; ++band)
        meters.minGains[(size_t) band] = core.bandMinGains[CalmorCoreProcessor::laneOfBand (band)].load();

    return meters;
}

//==============================================================================
const vlib::AAXClientExtensions& CalmorAudioProcessor::getAAXClientExtensions() const
{
    return aaxExtensions;
}

juce::int32 CalmorAudioProcessor::getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                                  const juce::AudioChannelSet& mainOutputLayout,
                                                                  bool idForAudioSuite) const
{
    return getAAXClientExtensions().getPluginIDForMainBusConfig (mainInputLayout, mainOutputLayout, idForAudioSuite);
}

juce::String CalmorAudioProcessor::AAXExt::getPageFileName() const
{
    // The build names the file once, for the AAX client and for this answer.
    return JucePlugin_AAXPageTableFile;
}

//==============================================================================
void CalmorAudioProcessor::setLowFrequencyLimit (float frequency)
{
    bandLimits.update ([this, frequency] (BandLimits limits) {
        return BandLimits { juce::jmin (frequency, limits.high * inverseFrequencyRatio), limits.high };
    });
}

void CalmorAudioProcessor::setHighFrequencyLimit (float frequency)
{
    bandLimits.update ([this, frequency] (BandLimits limits) {
        return BandLimits { limits.low, juce::jmax (frequency, limits.low * frequencyRatio) };
    });
}

void CalmorAudioProcessor::addToSavedState (juce::ValueTree& state)
{
    // The pair goes into the copy, not the live tree: hosts save from any thread.
    const auto limits = bandLimits.load();
    state.setProperty ("actualLowFreq", (double) limits.low, nullptr);
    state.setProperty ("actualHighFreq", (double) limits.high, nullptr);
}

void CalmorAudioProcessor::restoreBandLimits (const juce::ValueTree& state)
{
    // A stored limit converts as the framework converts a value to a number (text
    // included); one that is not a finite number counts as absent, and one outside the
    // parameter range is brought into it, so the pair stays one the filters can run.
    const auto storedLimit = [&state] (const char* name, double absent) {
        const auto number = (double) state.getProperty (name, absent);
        const auto finite = std::isfinite (number) ? number : absent;
        return (float) juce::jlimit ((double) BandLimits::minimumFrequency, (double) BandLimits::maximumFrequency, finite);
    };

    const auto storedLow = storedLimit ("actualLowFreq", (double) BandLimits::minimumFrequency);
    const auto storedHigh = storedLimit ("actualHighFreq", (double) BandLimits::maximumFrequency);

    // The stored low limit against the current high one, then the stored high limit
    // against the new low one, as one write.
    bandLimits.update ([this, storedLow, storedHigh] (BandLimits limits) {
        const auto low = juce::jmin (storedLow, limits.high * inverseFrequencyRatio);
        return BandLimits { low, juce::jmax (storedHigh, low * frequencyRatio) };
    });
}

void CalmorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto state = readState (data, sizeInBytes);
    if (! state.isValid())
        return;

    restoreBandLimits (state);
    replaceLiveState (state);
}

//==============================================================================
bool CalmorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    // The four lanes carry the audio and detector of two channels at most, and every
    // block is processed in place, so inputs and outputs pair up one to one.
    const auto inputs = layout.getMainInputChannels();
    const auto outputs = layout.getMainOutputChannels();
    return layout.inputBuses.size() == 1 && layout.outputBuses.size() == 1
        && inputs == outputs && (outputs == 1 || outputs == 2);
}

void CalmorAudioProcessor::prepareAudio (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A rate the filters cannot serve leaves the chain unprepared: blocks then pass
    // untouched, and no ramp length is computed from it (a huge rate overflows them).
    if (! (sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate))
    {
        preparedPieceLength = 0;
        preparedChannels = 0;
        return;
    }

    // However long the blocks a host announces, the buffers stay at the cap.
    const auto maximumBlock = (uint32_t) juce::jmax (1, maximumExpectedSamplesPerBlock);
    const auto pieceLength = juce::jmin (maximumBlock, bufferLengthCap);
    const auto numChannels = (uint32_t) juce::jlimit (0, 2, getTotalNumOutputChannels());

    takeBandLimits();
    core.prepareSmoothed ({ sampleRate, pieceLength, numChannels });
    highPass.prepareSmoothed ({ sampleRate, pieceLength, 1 });
    lowPass.prepareSmoothed ({ sampleRate, pieceLength, 1 });
    lowPass.crossfade.prepare (sampleRate, 1, pieceLength);

    linkScratch.setSize (2, pieceLength);

    // The link starts where its target stands, as every other glide does.
    const auto linkTarget = stereoLinkTarget.load();
    linkAmount.reset (sampleRate, bypassCrossfade.rampSeconds);
    linkAmount.setCurrentAndTargetValue (linkTarget);
    linkGain.reset (sampleRate, bypassCrossfade.rampSeconds);
    linkGain.setCurrentAndTargetValue (std::exp2 (linkTarget));

    bypassCrossfade.prepare (sampleRate, numChannels, pieceLength);
    hfBias.prepare (sampleRate, pieceLength);
    detector.setSize (2, pieceLength);
    packed.setSize (1, pieceLength);

    preparedPieceLength = pieceLength;
    preparedChannels = numChannels;
}

void CalmorAudioProcessor::processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (preparedPieceLength == 0)
        return;

    // At most the channels prepared for; any further ones pass untouched.
    const auto numChannels = (uint32_t) juce::jmin (buffer.getNumChannels(), (int) preparedChannels);
    if (numChannels == 0)
        return;

    takeBandLimits();

    // The format client hands over no block longer than prepared for (the VST3 wrapper cuts
    // longer host blocks into blocks of the prepared size). Whatever the length, the block
    // runs as one through the buffers, in pieces.
    processWholeBlock ({ buffer.getArrayOfWritePointers(), numChannels, 0, (uint32_t) buffer.getNumSamples() });
}

void CalmorAudioProcessor::processWholeBlock (const vlib::BufferView<float>& block)
{
    const auto wasBypassed = bypassCrossfade.settled;
    uint32_t offset = 0;

    do
    {
        const auto length = juce::jmin (preparedPieceLength, block.numSamples - offset);
        processPiece (block.getSubView (offset, length), offset != 0, offset + length == block.numSamples);
        offset += length;
    }
    while (offset < block.numSamples);

    // The block that completes the fade into bypass leaves the engine reset, so the
    // meters read "no activity" while the plug-in is bypassed.
    if (bypassCrossfade.settled && ! wasBypassed)
        core.resetSmoothed();
}

void CalmorAudioProcessor::processPiece (const vlib::BufferView<float>& piece, bool continuesBlock, bool endsBlock)
{
    using State = vlib::BypassCrossfade<Sample>::BlockState;

    const auto restartChain = [this] { reset(); };

    if (bypassCrossfade.beginBlock (piece, restartChain, continuesBlock))
        return;

    const auto n = piece.numSamples;
    const auto last = piece.numChannels - 1;
    const auto* audioFirst = piece.getChannel (0);
    const auto* audioLast = piece.getChannel (last);
    const auto* detectorFirst = audioFirst;
    const auto* detectorLast = audioLast;

    if (piece.numChannels == 2)
    {
        linkDetector (piece, continuesBlock);
        detectorFirst = detector.getChannel (0);
        detectorLast = detector.getChannel (1);
    }

    packed.setInUse (1, n);
    auto* samples = packed.getChannel (0);

    // A bad sample can leave every filter state below the sane bound (a huge impulse in a
    // narrow low band) and still ring out huge for seconds, so the input is checked too.
    auto saneInput = vlib::saneLanes (Sample (0.0f));
    const vlib::ProcessContext context { false, packed.getView(), continuesBlock };

    // The shelf's recursion bounds its pass, so a shelf that runs without a fade
    // filters each sample as it is packed.
    const auto shelfState = continuesBlock ? hfBias.crossfade.getBlockState() : hfBias.crossfade.takeRequest();

    if (shelfState == State::active)
    {
        auto shelf = hfBias.getState();

        for (uint32_t i = 0; i < n; ++i)
        {
            const Sample input (audioFirst[i], audioLast[i], detectorFirst[i], detectorLast[i]);
            saneInput = saneInput & vlib::saneLanes (input);
            samples[i] = hfBias.run (input, shelf);
        }

        hfBias.setState (shelf);
    }
    else
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            samples[i] = Sample (audioFirst[i], audioLast[i], detectorFirst[i], detectorLast[i]);
            saneInput = saneInput & vlib::saneLanes (samples[i]);
        }

        hfBias.processWithBypass (context.view, continuesBlock);
    }

    // The meters and the bad-input check cover the whole block.
    if (! continuesBlock)
        core.beginBlock();

    core.processSmoothed (context);

    if (endsBlock)
        core.writeBandMeters();

    if (! unpackThroughSteadyCutFilters (piece, continuesBlock))
    {
        const auto restartHighPass = [this] { highPass.resetSmoothed(); };

        if (! highPass.crossfade.beginBlock (context.view, restartHighPass, continuesBlock))
        {
            highPass.processSmoothed (context);
            highPass.crossfade.endBlock (context.view);
        }

        lowPass.processWithBypass (context);
        unpack<false, false> (piece);
    }

    blockInputSane = (blockInputSane || ! continuesBlock) && vlib::allLanes (saneInput);

    if (endsBlock)
        resetStagesWithBadState (blockInputSane);

    bypassCrossfade.endBlock (piece);
}

bool CalmorAudioProcessor::unpackThroughSteadyCutFilters (const vlib::BufferView<float>& piece, bool continuesBlock)
{
    // Each cut filter is bound by its own recursion, so when neither fades nor glides
    // both run in the unpacking pass, where their recursions overlap. A filter at rest
    // in bypass has nothing to do; its crossfade has taken the request all the same.
    using State = vlib::BypassCrossfade<Sample>::BlockState;
    const auto stateOf = [continuesBlock] (auto& crossfade) {
        return continuesBlock ? crossfade.getBlockState() : crossfade.takeRequest();
    };
    const auto glides = [continuesBlock] (auto& filter) {
        return continuesBlock ? filter.isRamping() : filter.takePendingTargets();
    };

    const auto highPassState = stateOf (highPass.crossfade);
    const auto lowPassState = stateOf (lowPass.crossfade);

    if (highPassState == State::fading || lowPassState == State::fading)
        return false;

    const auto highPassRuns = highPassState == State::active;
    const auto lowPassRuns = lowPassState == State::active;

    if ((highPassRuns && glides (highPass)) || (lowPassRuns && glides (lowPass)))
        return false;

    if (highPassRuns && lowPassRuns)
        unpack<true, true> (piece);
    else if (highPassRuns)
        unpack<true, false> (piece);
    else if (lowPassRuns)
        unpack<false, true> (piece);
    else
        unpack<false, false> (piece);

    return true;
}

template <bool throughHighPass, bool throughLowPass>
void CalmorAudioProcessor::unpack (const vlib::BufferView<float>& block) noexcept
{
    const auto* samples = packed.getChannel (0);
    auto* first = block.getChannel (0);
    auto* last = block.getChannel (block.numChannels - 1);
    const auto stereo = block.numChannels == 2;
    auto high = highPass.getState();
    auto low = lowPass.getState();

    for (uint32_t i = 0; i < block.numSamples; ++i)
    {
        auto x = samples[i];

        if constexpr (throughHighPass)
            x = highPass.run (x, high);

        if constexpr (throughLowPass)
            x = lowPass.run (x, low);

        first[i] = x[0];

        if (stereo)
            last[i] = x[1];
    }

    if constexpr (throughHighPass)
        highPass.setState (high);

    if constexpr (throughLowPass)
        lowPass.setState (low);
}

void CalmorAudioProcessor::resetStagesWithBadState (bool inputWasSane)
{
    // A bad input sample (infinite, not a number or far beyond any sane level) spoils the
    // block that carries it at most: every stage it reached starts the next block afresh,
    // as after a reset. The engine's reset also leaves this block's meter record at "no
    // activity". Checked once per block, so sane signals pay next to nothing.
    if (! inputWasSane || ! hfBias.hasSaneState())
        hfBias.reset();

    if (! inputWasSane || ! core.hasSaneState())
        core.reset();

    if (! inputWasSane || ! highPass.hasSaneState())
        highPass.reset();

    if (! inputWasSane || ! lowPass.hasSaneState())
        lowPass.reset();
}

void CalmorAudioProcessor::linkDetector (const vlib::BufferView<float>& piece, bool continuesBlock)
{
    const auto n = piece.numSamples;
    const auto* left = piece.getChannel (0);
    const auto* right = piece.getChannel (1);

    detector.setInUse (2, n);
    auto* detectorLeft = detector.getChannel (0);
    auto* detectorRight = detector.getChannel (1);

    // A block that starts mixing mixes to its end, as it would handed whole.
    if (! continuesBlock)
    {
        const auto target = stereoLinkTarget.load();
        linkAmount.setTargetValue (target);
        linkGain.setTargetValue (std::exp2 (target));
        linkMixes = linkAmount.isSmoothing() || target != 0.0f;
    }

    if (! linkMixes)
    {
        std::copy (left, left + n, detectorLeft);
        std::copy (right, right + n, detectorRight);
        return;
    }

    // Each detector channel is (own + l x other) x 2^-l, l = STLINK / 100: the amount
    // is the negative target, so the other channel is subtracted.
    linkScratch.setInUse (2, n);
    auto* scaledLeft = linkScratch.getChannel (0);
    auto* scaledRight = linkScratch.getChannel (1);
    std::copy (left, left + n, scaledLeft);
    std::copy (right, right + n, scaledRight);
    vlib::applySmoothedGain (linkScratch.getView(), linkAmount);

    for (uint32_t i = 0; i < n; ++i)
    {
        detectorLeft[i] = left[i] - scaledRight[i];
        detectorRight[i] = right[i] - scaledLeft[i];
    }

    vlib::applySmoothedGain (detector.getView(), linkGain);
}

void CalmorAudioProcessor::takeBandLimits() noexcept
{
    // One load: the engine and both filters take their targets from the same pair. Each
    // limit then glides on its own, in step with the cut filter at it. Every glide ends
    // on a pair under the factor-10 rule; on the way the limits stay more than a factor
    // of 2 apart, far from where the band-passes would suffer.
    const auto limits = bandLimits.load();
    core.lowFreq.pending = limits.low;
    core.highFreq.pending = limits.high;
    highPass.cutoff.pending = limits.low;
    lowPass.cutoff.pending = limits.high;
}

void CalmorAudioProcessor::reset()
{
    takeBandLimits();
    lowPass.resetSmoothed();
    highPass.resetSmoothed();
    core.resetSmoothed();
    hfBias.reset();
}

void CalmorAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Runs on whatever thread changed the parameter: only plain stores of values the
    // audio thread picks up at its next block.

    // A host may send a value that is not a number, which the framework's parameters keep;
    // the audio goes on with the last sane one. (A band limit that is not a number would
    // also pass both comparisons of the factor-10 rule.)
    if (! std::isfinite (newValue))
        return;

    const auto isOff = juce::approximatelyEqual (newValue, 0.0f);

    if (parameterID == ParameterIDs::threshold)
    {
        for (auto& threshold : core.groupThresholds)
            threshold.value = newValue;
    }
    else if (const auto group = rangeGroupOf (parameterID); group >= 0)
    {
        // Cuts reach -14.4 dB at most, lifts +2.4 dB.
        core.groupRanges[group].value = newValue * (newValue > 0.0f ? positiveRangeScale : negativeRangeScale);
    }
    else if (parameterID == ParameterIDs::lowFrequency)
    {
        setLowFrequencyLimit (newValue);
    }
    else if (parameterID == ParameterIDs::highFrequency)
    {
        setHighFrequencyLimit (newValue);
    }
    else if (parameterID == ParameterIDs::highPass)
    {
        highPass.crossfade.requested = isOff;
    }
    else if (parameterID == ParameterIDs::lowPass)
    {
        lowPass.crossfade.requested = isOff;
    }
    else if (parameterID == ParameterIDs::stereoLink)
    {
        stereoLinkTarget = newValue * -0.01f;
    }
    else if (parameterID == ParameterIDs::hfBias)
    {
        hfBias.crossfade.requested = isOff;
    }
    else if (parameterID == ParameterIDs::bypass)
    {
        bypassCrossfade.requested = ! isOff;
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CalmorAudioProcessor();
}
