#pragma once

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
    */
    static constexpr float maximumAngle = 2.35619449f;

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

    // The audio stages run as a wavefront in which stage k works on sample t - stageSkew x k.
    static constexpr uint32_t stageSkew = 3;
    static constexpr uint32_t wavefrontDepth = stageSkew * (numStages - 1);

    /** The band-passed detector of each channel and bank, for each sample of the sub-block. */
    alignas (32) float detectorOutputs[2][2][maximumSubBlock][8] {};

    /** The weights 1 - gain arranged for the wavefront: row t holds what each stage uses
        at step t, stage k (its four lanes) at 8 x (k mod 4) + 4 x (k / 4), so that stages
        k and k + 4 fill one eight-lane register. Rows past the last step of a sub-block
        take the steps of the wavefront's last group of three.
    */
    alignas (32) float stepWeights[maximumSubBlock + wavefrontDepth + stageSkew][numStages * 4] {};

    /** The stages' coefficients in the wavefront's eight-lane pairs: b0, a1, a2. */
    alignas (32) float pairCoefficients[numStages / 2][3][8] {};

    /** What each pair of stages left at the last three steps. */
    alignas (32) float stageOutputs[stageSkew][numStages / 2][8] {};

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

    vlib::MultiplicativeSmoothedParameter lowFreq { 25.0f };
    vlib::MultiplicativeSmoothedParameter highFreq { 16000.0f };

    void (CalmorCoreProcessor::*kernel) (const View&) noexcept = &CalmorCoreProcessor::processUnsupported;

private:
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
