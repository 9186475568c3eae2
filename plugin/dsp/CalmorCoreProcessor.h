#pragma once

#include "plugin/dsp/BandLimits.h"
#include "vlib/dsp/BufferView.h"
#include "vlib/dsp/ProcessSpec.h"
#include "vlib/dsp/RelaxedAtomic.h"
#include "vlib/dsp/Simd.h"
#include "vlib/dsp/SmoothProcessor.h"
#include "vlib/dsp/SmoothedParameter.h"

#include <cstdint>

/** The 16-band downward expander at the heart of the plug-in.

    It works on one channel of packed four-lane samples: lanes 0 and 1 carry the
    first and last audio channel, lanes 2 and 3 the detector of the first and last
    channel. Per sample the detector is split into 16 log-spaced bands (three
    band-pass sections each), each band's power moves a smoothed gain toward unity
    above its threshold and toward its floor below it, and the audio passes eight
    stages that each subtract (1 - gain) times a band-passed copy of two bands.

    Per-band arrays are in lane order: lane 2k is band k and lane 2k + 1 is band
    k + 8, so bank A (lanes 0-7) and bank B (lanes 8-15) each fill one eight-lane
    register, and audio stage k (bands k and k + 8 for both channels) fills one
    four-lane register.

    The chain around it converts the group thresholds and ranges with
    beginBlock(), runs processSmoothed() and leaves the band meter record with
    writeBandMeters().

    The kernel runs the detector a sub-block ahead and the stages as a wavefront;
    the ReferenceKernel of tests/engine/EngineTestRig.h runs the same arithmetic
    sample by sample, and the engine tests hold the two equal bit for bit.
*/
class alignas (32) CalmorCoreProcessor : public vlib::SmoothProcessor<vlib::simd<16, float>>
{
public:
    using Sample = vlib::simd<16, float>;
    using View = vlib::BufferView<Sample>;

    static constexpr int numBands = 16;
    static constexpr int numStages = 8;
    static constexpr int numGroups = 6;

    /** The group (0-5) of the band in each lane. */
    static constexpr int laneGroups[numBands] = { 0, 3, 0, 3, 1, 3, 1, 4, 1, 4, 2, 4, 2, 5, 2, 5 };

    /** The lane that holds a band (0-15, from the low limit up). */
    static constexpr int laneOfBand (int band) noexcept
    {
        return band < numStages ? 2 * band : 2 * (band - numStages) + 1;
    }

    /** The band held in a lane. */
    static constexpr int bandOfLane (int lane) noexcept
    {
        return lane % 2 == 0 ? lane / 2 : lane / 2 + numStages;
    }

    /** The run of adjacent bands that make up a group. */
    struct GroupBands
    {
        int firstBand;
        int count;
    };

    static constexpr GroupBands bandsOfGroup (int group) noexcept
    {
        GroupBands bands { 0, 0 };

        for (int band = 0; band < numBands; ++band)
            if (laneGroups[laneOfBand (band)] == group && bands.count++ == 0)
                bands.firstBand = band;

        return bands;
    }

    /** Band-pass angles are held below 3/8 of the sample rate. The series for the cosine
        and sine drift beyond it and break down past the Nyquist frequency; the limit
        lies above every band centre at 44.1 kHz and up with band limits up to 16 kHz.
        A band whose centre lies beyond it leaves the audio alone (its meters still run).
    */
    static constexpr float maximumAngle = 2.35619449f;

    /** One band step as a share of the octaves between the limits, 1 / 15: the band
        ratio is 2 to the power of that many octaves.
    */
    static constexpr float bandStepShare = 0.06666667f;

    /** Bank B lies four band steps above bank A, 4 / 15 of the octaves between the limits. */
    static constexpr float bankStepShare = 0.26666668f;

    /** log2 of an inverse threshold power per dB of threshold, -log2 (10) / 10:
        1 / 10^(T / 10) is 2 to the power of T times this.
    */
    static constexpr float log2InversePowerPerDecibel = -0.3321928f;

    /** log2 of a gain per dB, log2 (10) / 20: a range of R dB gives the floor 2 to the
        power of R times this.
    */
    static constexpr float log2GainPerDecibel = 0.16609640f;

    /** The detector band-passes of eight lanes for both detector channels. */
    struct alignas (32) DetectorBank
    {
        float b0[8] {};
        float a1[8] {};
        float a2[8] {};
        float state[2][3][2][8] {}; // detector channel, section, the two states, lane
        float radiansPerHertz = 0.0f;
    };

    /** One audio stage. Lanes: band k first channel, band k last channel,
        band k + 8 first channel, band k + 8 last channel.
    */
    struct alignas (16) Stage
    {
        float b0[4] {};
        float a1[4] {};
        float a2[4] {};
        float state1[4] {};
        float state2[4] {};
        float radiansPerHertz = 0.0f;
    };

    /** A group's threshold or range in dB, and the value last converted into the lanes. */
    struct GroupValue
    {
        vlib::RelaxedAtomic<float> value { 0.0f };
        float applied = -1000.0f; // no parameter takes it, so the first block converts
    };

    CalmorCoreProcessor();
    ~CalmorCoreProcessor() override;

    void prepare (const vlib::ProcessSpec& spec) override;
    void reset() override;
    void process (const View& view) override;
    void updateCoefficients() override;

    /** Before each block: clears peakPower and minGain and converts the groups whose
        threshold or range changed into the lanes.
    */
    void beginBlock() noexcept;

    /** After each block: the band meter record from peakPower and minGain. */
    void writeBandMeters() noexcept;

    /** False when a bad input sample has left a filter state or a band gain infinite, not a
        number or beyond vlib::maximumSaneState.
    */
    bool hasSaneState() const noexcept;

    void processMono (const View& view) noexcept;
    void processStereo (const View& view) noexcept;
    void processUnsupported (const View& view) noexcept;

    // The detector runs this many samples ahead of the audio stages.
    static constexpr uint32_t maximumSubBlock = 256;

    /** The audio stages run as a wavefront: at step t stage k works on sample
        t - stageLag (k), so each stage takes what the stage before it left stageSkew
        steps earlier. Stages k and k + numPairs share one eight-lane register, stage k in
        the lower half.
    */
    static constexpr uint32_t stageSkew = 3;
    static constexpr int numPairs = numStages / 2;

    static constexpr uint32_t stageLag (int stage) noexcept { return stageSkew * (uint32_t) stage; }

    /** The lag of the last stage: steps from a sample entering the first stage to its
        leaving the last.
    */
    static constexpr uint32_t wavefrontDepth = stageSkew * (numStages - 1);

    /** Where a stage's four weights sit in a row of eight-lane pairs: in pair
        k mod numPairs, the lower half for k < numPairs.
    */
    static constexpr int weightSlot (int stage) noexcept { return 8 * (stage % numPairs) + 4 * (stage / numPairs); }

    alignas (32) float inverseThreshold[numBands] {};
    alignas (32) float gainFloor[numBands] {};
    alignas (32) float gainSpan[numBands] {};
    alignas (32) float gain[2][numBands] {};
    alignas (32) float fastCoefficient[numBands] {};
    alignas (32) float slowCoefficient[numBands] {};
    alignas (32) float peakPower[numBands] {};
    alignas (32) float minGain[numBands] {};

    // Band meter record, read by the editor.
    vlib::RelaxedAtomic<float> bandLevels[numBands] {};
    vlib::RelaxedAtomic<float> bandMinGains[numBands] {};

    /** Centre frequency in Hz of each lane's band, from the last updateCoefficients. */
    alignas (32) float bandCentres[numBands] {};

    DetectorBank detectorBanks[2];
    Stage stages[numStages];
    float timeConstantScale = 0.0f;

    GroupValue groupThresholds[numGroups];
    GroupValue groupRanges[numGroups];

    vlib::MultiplicativeSmoothedParameter lowFreq { BandLimits::minimumFrequency };
    vlib::MultiplicativeSmoothedParameter highFreq { BandLimits::maximumFrequency };

private:
    // The kernel's working memory. The ReferenceKernel of tests/engine/EngineTestRig.h
    // needs none of it to reproduce the kernel's output bit for bit.

    /** The band-passed detector of each channel and bank, for each sample of the sub-block. */
    alignas (32) float detectorOutputs[2][2][maximumSubBlock][8] {};

    /** The weights 1 - gain arranged for the wavefront: row t holds what each stage uses
        at step t, at its weightSlot. Rows past the last step of a sub-block take the steps
        of the wavefront's last group of stageSkew.
    */
    alignas (32) float stepWeights[maximumSubBlock + wavefrontDepth + stageSkew][numStages * 4] {};

    /** The stages' coefficients in the wavefront's eight-lane pairs: b0, a1, a2. */
    alignas (32) float pairCoefficients[numPairs][3][8] {};

    /** What each pair of stages left at the last stageSkew steps. */
    alignas (32) float stageOutputs[stageSkew][numPairs][8] {};

    void (CalmorCoreProcessor::*kernel) (const View&) noexcept = &CalmorCoreProcessor::processUnsupported;

    template <int numDetectors>
    void runKernel (const View& view) noexcept;

    template <int numDetectors>
    void runDetectors (const Sample* samples, uint32_t numSamples) noexcept;

    void runDetectorSections (const Sample* samples, uint32_t numSamples, int d0, int b0, int d1, int b1) noexcept;

    template <int numDetectors>
    void runStages (Sample* samples, uint32_t numSamples) noexcept;

    void clearStates() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalmorCoreProcessor)
};
