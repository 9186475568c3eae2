/*
 * Checks the band engine from its coefficients up to whole blocks of audio, often bit for bit. A
 * test builds a Rig from a sample rate, channel count and band limits, sets group thresholds and
 * ranges, runs packed noise or sine through it and reads the engine's own arrays. Coefficients and
 * States copy those arrays, so that one engine can be compared before and after a call, or two
 * engines with each other. The engine's arrays are in lane order while expectations are mostly
 * written in band order, and laneOfBand leads from one to the other.
 */
#include "tests/engine/EngineTestRig.h"

#include "vlib/dsp/FastMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace engine_test;

namespace
{
// The audio thread runs with denormals off; so do these tests.
class Engine : public ::testing::Test
{
    // Held as a member so that the mode lasts from the fixture's construction, before the test
    // body, to its destruction after it.
    juce::ScopedNoDenormals noDenormals;
};

// Compares bytes, not values: 0.0f and -0.0f count as different, and two NaNs with the same bits
// as equal.
template <typename T, size_t n>
bool sameArray (const T (&a)[n], const T (&b)[n])
{
    return std::memcmp (a, b, sizeof (a)) == 0;
}

// A copy of what the engine derives from its band limits and sample rate: both detector banks, the
// audio stages, the smoothing coefficients and the centres. It holds no filter memory or gains;
// those are in States.
struct Coefficients
{
    explicit Coefficients (const CalmorCoreProcessor& e)
    {
        for (int b = 0; b < 2; ++b)
        {
            std::memcpy (bank[b][0], e.detectorBanks[b].b0, sizeof (bank[b][0]));
            std::memcpy (bank[b][1], e.detectorBanks[b].a1, sizeof (bank[b][1]));
            std::memcpy (bank[b][2], e.detectorBanks[b].a2, sizeof (bank[b][2]));
        }

        for (int k = 0; k < CalmorCoreProcessor::numStages; ++k)
        {
            std::memcpy (stage[k][0], e.stages[k].b0, sizeof (stage[k][0]));
            std::memcpy (stage[k][1], e.stages[k].a1, sizeof (stage[k][1]));
            std::memcpy (stage[k][2], e.stages[k].a2, sizeof (stage[k][2]));
        }

        std::memcpy (fast, e.fastCoefficient, sizeof (fast));
        std::memcpy (slow, e.slowCoefficient, sizeof (slow));
        std::memcpy (centres, e.bandCentres, sizeof (centres));
    }

    // Comparing the whole object works because it consists of float arrays alone, without padding,
    // and the constructor fills each of them. A field added here must be filled there too, or the
    // comparison reads indeterminate bytes.
    bool operator== (const Coefficients& o) const { return std::memcmp (this, &o, sizeof (*this)) == 0; }

    float bank[2][3][8];
    float stage[CalmorCoreProcessor::numStages][3][4];
    float fast[numBands], slow[numBands], centres[numBands];
};

// A copy of what changes from sample to sample: the filter memories of the detector banks and
// audio stages, and the gains of both detector channels. Like Coefficients it is compared as raw
// bytes, so each field must be filled by the constructor.
struct States
{
    explicit States (const CalmorCoreProcessor& e)
    {
        for (int b = 0; b < 2; ++b)
            std::memcpy (bank[b], e.detectorBanks[b].state, sizeof (bank[b]));

        for (int k = 0; k < CalmorCoreProcessor::numStages; ++k)
        {
            std::memcpy (stage[k][0], e.stages[k].state1, sizeof (stage[k][0]));
            std::memcpy (stage[k][1], e.stages[k].state2, sizeof (stage[k][1]));
        }

        std::memcpy (gain, e.gain, sizeof (gain));
    }

    bool operator== (const States& o) const { return std::memcmp (this, &o, sizeof (*this)) == 0; }

    // Compares the filter memories with those of a newly constructed engine. The gains are left
    // out, because a reset puts them at their floors and not at their constructed values.
    bool allStatesZero() const
    {
        // The temporary engine lives until the end of the declaration of s, long enough for the
        // copy; nothing refers to it afterwards.
        const States zero = [] { States s (*std::make_unique<CalmorCoreProcessor>()); return s; }();
        return std::memcmp (bank, zero.bank, sizeof (bank)) == 0 && std::memcmp (stage, zero.stage, sizeof (stage)) == 0;
    }

    float bank[2][2][3][2][8];
    float stage[CalmorCoreProcessor::numStages][2][4];
    float gain[2][numBands];
};

// Works the relative width of a detector band-pass back out of its three coefficients: 2 x
// widthTerm x sin(w) / w at the centre angle w. The sine comes from the series cosine as sqrt (1 -
// cos^2). Lanes 0-7 are in bank 0, lanes 8-15 in bank 1.
double detectorWidth (const CalmorCoreProcessor& e, int lane, double rate)
{
    const auto& bank = e.detectorBanks[lane / 8];
    const auto r = readBandPass (bank.b0[lane % 8], bank.a1[lane % 8], bank.a2[lane % 8], rate);
    return 2.0 * r.widthTerm * std::sqrt (1.0 - juce::square (seriesCos (r.angle))) / r.angle;
}

// The counterpart for an audio stage, whose lane is 0 to 3. Its sine and divisor are taken at
// 0.908 of the centre angle, not at the angle itself, so the two width functions are not
// interchangeable.
double audioWidth (const CalmorCoreProcessor& e, int stage, int lane, double rate)
{
    const auto& s = e.stages[stage];
    const auto r = readBandPass (s.b0[lane], s.a1[lane], s.a2[lane], rate);
    const double narrowed = 0.908 * r.angle;
    return 2.0 * r.widthTerm * seriesSin (narrowed) / narrowed;
}
} // namespace

//==============================================================================
// Band layout and coefficients

// The centres assume an exact 1 / low limit; the reciprocal estimate (and the
// estimate inside fastLog2) may move band i by up to about 1e-3 x i / 15 of itself.
// The time constants carry two estimates, up to 7.3e-4 of themselves.
TEST_F (Engine, DefaultLimitsGiveTheTableCentresAndTimeConstants)
{
    Rig rig (48000.0, 2, 25.0f, 16000.0f);
    const auto& e = *rig.engine;

    struct Row
    {
        int band;
        double centre, fastMs, slowMs;
    };
    // The centres follow 25 x 640^(band / 15), so band 8 lies at 784.5 Hz. The fast times fit 2 ms
    // x sqrt (1000 / centre) and the slow ones 38 ms x (1000 / centre)^(1/4): at 25 Hz that gives
    // 12.65 ms and 95.56 ms.
    const Row table[] = { { 0, 25.0, 12.65, 95.56 },
                          { 4, 140.0, 5.34, 62.12 },
                          { 8, 784.5, 2.26, 40.38 },
                          { 12, 4394.4, 0.95, 26.25 },
                          { 15, 16001.2, 0.50, 19.00 } };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.band);
        const int lane = laneOfBand (row.band);
        // The allowance grows with the band number, from 0.05 Hz at band 0 to about 16 Hz at band
        // 15, as the error of the step is multiplied by the band number in the exponent.
        EXPECT_NEAR (e.bandCentres[lane], row.centre, 0.05 + row.centre * 1.0e-3 * row.band / 15.0);
        EXPECT_NEAR (timeConstantOf (e.fastCoefficient[lane], 48000.0), row.fastMs, 0.005 + row.fastMs * 1.0e-3);
        EXPECT_NEAR (timeConstantOf (e.slowCoefficient[lane], 48000.0), row.slowMs, 0.005 + row.slowMs * 1.0e-3);
    }

    // Band 0 takes the low limit itself, so here no rounding is allowed.
    EXPECT_EQ (e.bandCentres[0], 25.0f);
}

// Each band's detector and audio band-passes sit at the band's centre, in lane order,
// with the widths of 0.8 and 1.6 band steps.
TEST_F (Engine, BandPassesSitAtTheCentresWithTheirWidths)
{
    struct Case
    {
        float low, high;
        double bandRatio, detectorOctaves, audioOctaves;
    };
    // The ratio is the fifteenth root of high / low, since 16 bands span 15 steps: 640^(1/15) =
    // 1.538 and 10^(1/15) = 1.166.
    const Case cases[] = { { 25.0f, 16000.0f, 1.53845, 0.4956, 0.9913 },
                           { 100.0f, 1000.0f, 1.166, 0.1756, 0.3513 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.low);
        const double rate = 48000.0;
        Rig rig (rate, 2, c.low, c.high);
        const auto& e = *rig.engine;

        for (int band = 0; band < numBands; ++band)
        {
            SCOPED_TRACE (band);
            const int lane = laneOfBand (band);

            if (band > 0)
            {
                // Neighbouring bands are not in neighbouring lanes, so the previous band's lane
                // has to be looked up as well.
                EXPECT_NEAR (e.bandCentres[lane] / e.bandCentres[laneOfBand (band - 1)], c.bandRatio, 1.0e-3);
            }

            // A float cosine pins a small angle w down only to about 2^-24 / w^2 of itself.
            const auto& bank = e.detectorBanks[lane / 8];
            const auto detector = readBandPass (bank.b0[lane % 8], bank.a1[lane % 8], bank.a2[lane % 8], rate);
            // At 25 Hz and 48 kHz the angle is 0.00327, which makes this about 0.022, so the
            // centre is held to 2 percent there. At high bands the constant 5e-5 dominates.
            const auto resolution = 5.0e-5 + 4.0 * std::ldexp (1.0, -24) / juce::square (detector.angle);
            EXPECT_NEAR (detector.centre / e.bandCentres[lane], 1.0, resolution);

            // Where the angle itself is this uncertain, at 48 kHz below roughly 530 Hz, a width
            // computed from it would mostly measure rounding. The continue leaves out the rest of
            // the loop body for that band.
            if (resolution > 1.0e-4)
                continue;

            EXPECT_NEAR (detectorWidth (e, lane, rate), c.detectorOctaves, 2.0e-3 * c.detectorOctaves);

            // Stage k: lanes 0 and 1 band k, lanes 2 and 3 band k + 8.
            const auto& stage = e.stages[band % 8];
            const int first = band < 8 ? 0 : 2;
            // The two lanes of a band carry the two channels. They must match exactly, or the
            // channels would be filtered differently.
            EXPECT_EQ (stage.b0[first], stage.b0[first + 1]);
            EXPECT_EQ (stage.a1[first], stage.a1[first + 1]);
            EXPECT_EQ (stage.a2[first], stage.a2[first + 1]);

            const auto audio = readBandPass (stage.b0[first], stage.a1[first], stage.a2[first], rate);
            EXPECT_NEAR (audio.centre / e.bandCentres[lane], 1.0, resolution);
            EXPECT_NEAR (audioWidth (e, band % 8, first, rate), c.audioOctaves, 2.0e-3 * c.audioOctaves);
        }
    }
}

TEST_F (Engine, RepeatedCoefficientUpdatesAreIdenticalAndLeaveGainsAndStates)
{
    // Noise has to run first: with filter memories and gains still at their starting values, an
    // update that cleared them could pass unnoticed.
    Rig rig (44100.0, 2, 40.0f, 12000.0f);
    auto& e = *rig.engine;
    rig.setAllGroups (-50.0f, -14.4f);
    auto block = packedNoise (500, 0.3f, 7);
    rig.process (block);

    const Coefficients first (e);
    const States before (e);
    // Calling it twice shows that the result depends on the limits alone and does not build on the
    // coefficients already there.
    e.updateCoefficients();
    e.updateCoefficients();

    EXPECT_TRUE (Coefficients (e) == first);
    EXPECT_TRUE (States (e) == before);
}

// A glide ends exactly where a fresh preparation at the new limits starts.
TEST_F (Engine, GlideEndsOnTheCoefficientsOfItsTarget)
{
    Rig gliding (48000.0, 2, 25.0f, 16000.0f);
    // Writing pending only asks for new limits; the engine takes them up while it processes
    // blocks.
    gliding.engine->lowFreq.pending = 200.0f;
    gliding.engine->highFreq.pending = 8000.0f;

    std::vector<Sample> block (512);
    gliding.process (block);
    // After one block of 512 samples, 10.7 ms, the glide must still be under way. Without this
    // check an engine that jumped to the new limits would pass too.
    EXPECT_NE (Coefficients (*gliding.engine).centres[0], 200.0f);

    // Six blocks in total make 3072 samples, 64 ms at 48 kHz, by which time the glide has to be
    // over. The comparison that follows is exact, so a glide that merely came close to its target
    // fails.
    for (int i = 0; i < 5; ++i)
        gliding.process (block);

    Rig direct (48000.0, 2, 200.0f, 8000.0f);
    EXPECT_TRUE (Coefficients (*gliding.engine) == Coefficients (*direct.engine));
}

//==============================================================================
// Groups, thresholds and floors

TEST_F (Engine, DefaultParametersGiveFloorsJustAboveUnity)
{
    Rig rig;
    auto& e = *rig.engine;
    EXPECT_EQ (e.gainFloor[5], 1.0f); // as constructed, before any conversion

    rig.setAllGroups (-140.0f, 0.0f);

    for (int lane = 0; lane < numBands; ++lane)
    {
        // A range of 0 dB gives a floor a little above 1, not 1 itself, so the span 1 - floor is
        // slightly negative. Code that uses the span must not assume its sign.
        EXPECT_NEAR (e.gainFloor[lane], 1.0000305f, 1.0e-7f);
        EXPECT_NEAR (e.gainSpan[lane], -3.05e-5f, 1.0e-7f);
        // A threshold of -140 dB is an inverse power of 10^14, and the engine's conversion lands 3
        // percent above it. Dividing by the expected value turns the tolerance into a relative
        // one.
        EXPECT_NEAR (e.inverseThreshold[lane] / 1.0302e14f, 1.0f, 1.0e-3f);
    }
}

TEST_F (Engine, GroupChangeConvertsOnlyThatGroupsLanes)
{
    enum Which
    {
        threshold,
        range
    };
    struct Case
    {
        int group;
        Which which;
        float value;
        float expected;
        float tolerance;
    };
    // A threshold of T dB becomes the inverse power 10^(-T / 10), so -40 dB gives 10^4, with 3.1
    // percent allowed for the engine's conversion. A range of R dB becomes the gain 10^(R / 20),
    // so -14.4 dB gives 0.1905 and +2.4 dB gives 1.3183.
    const Case cases[] = { { 0, threshold, -40.0f, 1.0e4f, 0.031f * 1.0e4f },
                           { 1, threshold, -80.0f, 1.0e8f, 0.031f * 1.0e8f },
                           { 5, threshold, 0.0f, 1.0f, 0.031f },
                           { 2, range, -14.4f, 0.1905f, 5.0e-4f }, // R3 -24 dB, scaled by 0.6
                           { 2, range, 2.4f, 1.3183f, 5.0e-4f },   // R3 +6 dB, scaled by 0.4
                           { 3, range, -14.4f, 0.1905f, 5.0e-4f },
                           { 4, range, -6.0f, 0.5012f, 5.0e-4f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "group " << c.group << (c.which == threshold ? " threshold" : " range"));
        Rig rig;
        auto& e = *rig.engine;
        rig.setAllGroups (-140.0f, 0.0f);

        // Taken after the common settings have been converted, so that differences found later
        // come from the single value changed below.
        float thresholdsBefore[numBands], floorsBefore[numBands], spansBefore[numBands];
        std::memcpy (thresholdsBefore, e.inverseThreshold, sizeof (thresholdsBefore));
        std::memcpy (floorsBefore, e.gainFloor, sizeof (floorsBefore));
        std::memcpy (spansBefore, e.gainSpan, sizeof (spansBefore));

        (c.which == threshold ? e.groupThresholds : e.groupRanges)[c.group].value = c.value;
        // Setting a group's value does not touch the lanes; they are converted here, at the start
        // of a block.
        e.beginBlock();

        for (int lane = 0; lane < numBands; ++lane)
        {
            SCOPED_TRACE (lane);
            const bool inGroup = CalmorCoreProcessor::laneGroups[lane] == c.group;
            const auto* changed = c.which == threshold ? e.inverseThreshold : e.gainFloor;
            const auto* before = c.which == threshold ? thresholdsBefore : floorsBefore;
            const auto* other = c.which == threshold ? e.gainFloor : e.inverseThreshold;
            const auto* otherBefore = c.which == threshold ? floorsBefore : thresholdsBefore;

            if (inGroup)
                EXPECT_NEAR (changed[lane], c.expected, c.tolerance);
            else
                EXPECT_EQ (changed[lane], before[lane]);

            // Checked for lanes inside the group as well: a new threshold must leave the group's
            // own floors alone, and a new range its thresholds.
            EXPECT_EQ (other[lane], otherBefore[lane]);
            EXPECT_EQ (e.gainSpan[lane], 1.0f - e.gainFloor[lane]);
        }
    }
}

// The chain's lane table: groups of 2, 3, 3, 3, 3 and 2 adjacent bands, and even
// lanes holding bands 0-7, odd lanes bands 8-15.
TEST_F (Engine, GroupsAreRunsOfAdjacentBands)
{
    const int bandsOfGroups[numBands] = { 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5 };
    // Written out by hand rather than computed, so that the two mapping functions are tested
    // against an independent table and not merely against each other.
    const int bandsOfLanes[numBands] = { 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15 };

    for (int lane = 0; lane < numBands; ++lane)
    {
        EXPECT_EQ (CalmorCoreProcessor::bandOfLane (lane), bandsOfLanes[lane]) << lane;
        EXPECT_EQ (CalmorCoreProcessor::laneOfBand (bandsOfLanes[lane]), lane) << lane;
    }

    for (int band = 0; band < numBands; ++band)
    {
        EXPECT_EQ (CalmorCoreProcessor::laneGroups[laneOfBand (band)], bandsOfGroups[band]) << band;

        // The run the editor's range meters read for the band's group.
        const auto run = CalmorCoreProcessor::bandsOfGroup (bandsOfGroups[band]);
        EXPECT_TRUE (run.firstBand <= band && band < run.firstBand + run.count) << band;
    }

    // The check above shows that a run contains its group's bands; an equal count then leaves no
    // room for a neighbour's band.
    for (int group = 0; group < CalmorCoreProcessor::numGroups; ++group)
        EXPECT_EQ (CalmorCoreProcessor::bandsOfGroup (group).count,
                   std::count (std::begin (bandsOfGroups), std::end (bandsOfGroups), group))
            << group;
}

TEST_F (Engine, UnchangedGroupValuesAreNotConvertedAgain)
{
    Rig rig;
    auto& e = *rig.engine;
    rig.setAllGroups (-60.0f, -6.0f);
    // These values belong to no setting and serve as markers. A second conversion would overwrite
    // them with the floor and inverse threshold of -6 dB and -60 dB.
    e.gainFloor[3] = 0.25f;
    e.inverseThreshold[3] = 5.0f;

    e.beginBlock();

    EXPECT_EQ (e.gainFloor[3], 0.25f);
    EXPECT_EQ (e.inverseThreshold[3], 5.0f);
}

//==============================================================================
// Reset and meters

TEST_F (Engine, ResetPutsGainsAtTheFloorsAndClearsStatesAndMeterRecord)
{
    Rig rig (48000.0, 2);
    auto& e = *rig.engine;
    rig.setAllGroups (-60.0f, 0.0f);
    // A cut in one group and a lift in another give the lanes different floors, so a reset that
    // wrote one common gain would be caught.
    e.groupRanges[1].value = -14.4f;
    e.groupRanges[4].value = 2.4f;

    auto block = packedNoise (2000, 0.5f, 3);
    rig.process (block);
    // Makes sure that there is something to clear; otherwise the check after the reset would prove
    // nothing.
    ASSERT_FALSE (States (e).allStatesZero());

    // Everything copied from here to the reset must survive it: the coefficients, and the peak
    // power and smallest gain collected over the block. The reset clears the published meter
    // values, not those collected ones.
    const Coefficients coefficients (e);
    float peak[numBands], smallest[numBands];
    std::memcpy (peak, e.peakPower, sizeof (peak));
    std::memcpy (smallest, e.minGain, sizeof (smallest));

    e.reset();

    for (int d = 0; d < 2; ++d)
        for (int lane = 0; lane < numBands; ++lane)
            EXPECT_EQ (e.gain[d][lane], e.gainFloor[lane]) << d << " " << lane;

    for (int lane = 0; lane < numBands; ++lane)
    {
        // The resting record is a level of 0 and a gain of 1, whatever the lane's floor is.
        EXPECT_EQ (e.bandLevels[lane].load(), 0.0f);
        EXPECT_EQ (e.bandMinGains[lane].load(), 1.0f);
    }

    EXPECT_TRUE (States (e).allStatesZero());
    EXPECT_TRUE (Coefficients (e) == coefficients);
    EXPECT_TRUE (sameArray (e.peakPower, peak));
    EXPECT_TRUE (sameArray (e.minGain, smallest));
}

TEST_F (Engine, BandMetersAreTheSquareRootOfPeakPowerAndTheSmallestGain)
{
    Rig rig;
    auto& e = *rig.engine;
    // 1.0e-39 lies below the smallest normal float, about 1.18e-38, and is expected to read as a
    // level of 0, while 1.2e-38 lies just above and still gives its root. A level of 0 leaves no
    // tolerance, so it must come out exactly.
    const float powers[] = { 0.0f, 1.0e-39f, 1.2e-38f, 0.25f, 4.0f, 1.0e-10f };
    const float levels[] = { 0.0f, 0.0f, 1.0954451e-19f, 0.5f, 2.0f, 1.0e-5f };

    for (int lane = 0; lane < numBands; ++lane)
    {
        e.peakPower[lane] = powers[lane % 6];
        // A different gain for each lane, so that values written to the wrong lane show.
        e.minGain[lane] = 0.05f * (float) lane;
    }

    e.writeBandMeters();

    for (int lane = 0; lane < numBands; ++lane)
    {
        EXPECT_NEAR (e.bandLevels[lane].load(), levels[lane % 6], levels[lane % 6] * 1.0e-6f) << lane;
        EXPECT_EQ (e.bandMinGains[lane].load(), 0.05f * (float) lane);
    }
}

// peakPower collects the largest band power of both detector channels over the
// block, minGain the smallest gain of either channel.
TEST_F (Engine, MetersCollectBothChannelsOverTheBlock)
{
    const double rate = 48000.0;
    // Kept across both runs: with the tone moved to the other channel the peak has to be the same
    // to the last bit.
    float peaks[2] {};

    for (int loud = 0; loud < 2; ++loud)
    {
        SCOPED_TRACE (loud);
        // A low limit of 1000 Hz puts band 0, which is lane 0, exactly on the tone.
        Rig rig (rate, 2, 1000.0f, 10000.0f);
        auto& e = *rig.engine;
        rig.setAllGroups (-20.0f, -14.4f);
        e.resetSmoothed();

        // 1 kHz (band 0) in one detector channel only, the other silent.
        auto block = packedSine (4800, 1000.0, rate, loud == 0 ? 0.5f : 0.0f, loud == 1 ? 0.5f : 0.0f);
        rig.process (block);

        peaks[loud] = e.peakPower[0];
        // A sine of amplitude 0.5 peaks at a power of 0.5 x 0.5 = 0.25.
        EXPECT_NEAR (e.peakPower[0], 0.25f, 0.03f); // the band-pass passes its centre at unity
        EXPECT_EQ (e.minGain[0], e.gainFloor[0]);   // the silent channel never leaves its floor
        // The loud channel's gain has opened to nearly 1, so the smallest gain above can only have
        // come from the silent one.
        EXPECT_GT (e.gain[loud][0], 0.99f);
        EXPECT_NEAR (e.bandLevels[0].load(), std::sqrt (e.peakPower[0]), 1.0e-6f);
        EXPECT_EQ (e.bandMinGains[0].load(), e.minGain[0]);
    }

    EXPECT_EQ (peaks[0], peaks[1]);
}

//==============================================================================
// Kernels

TEST_F (Engine, MonoChangesOnlyLaneZeroAndStereoCopiesItsChannelsIntoLanesTwoAndThree)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        Rig rig (48000.0, channels);
        rig.setAllGroups (-50.0f, -14.4f);
        const auto input = packedNoise (1000, 0.4f, 11);
        auto block = input;
        rig.process (block);

        int changedLaneZero = 0;

        for (size_t i = 0; i < block.size(); ++i)
        {
            // Counted rather than required for each sample, since filtering may now and then leave
            // a sample with its old value.
            changedLaneZero += block[i][0] != input[i][0] ? 1 : 0;

            if (channels == 1)
            {
                EXPECT_EQ (block[i][1], input[i][1]);
                EXPECT_EQ (block[i][2], input[i][2]);
                EXPECT_EQ (block[i][3], input[i][3]);
            }
            else
            {
                // Compared within the output: lanes 2 and 3 must end as copies of the processed
                // channels, whatever they held before.
                EXPECT_EQ (block[i][2], block[i][0]);
                EXPECT_EQ (block[i][3], block[i][1]);
            }
        }

        EXPECT_GT (changedLaneZero, 900);
    }
}

TEST_F (Engine, EachChannelsGainsFollowItsOwnDetector)
{
    const double rate = 48000.0;
    Rig rig (rate, 2, 1000.0f, 10000.0f);
    auto& e = *rig.engine;
    rig.setAllGroups (-60.0f, -14.4f);
    e.resetSmoothed();

    // 20 ms is ten fast time constants at 1 kHz, so the gap left to a gain of 1 shrinks to about
    // e^-10 and the gain passes 0.99 from any cut.
    auto block = packedSine (960, 1000.0, rate, 0.0f, 0.5f); // 20 ms, last channel only
    rig.process (block);

    // Exact, because any leak from the other channel's detector would lift this gain off its
    // floor.
    EXPECT_EQ (e.gain[0][0], e.gainFloor[0]);
    EXPECT_GT (e.gain[1][0], 0.99f);
}

// With a loud 1 kHz band (threshold far below it) the gain leaves its floor at the
// fast rate, tau 2 ms at 1 kHz; in silence it stays at the floor.
TEST_F (Engine, GainClosesSixtyThreePercentOfTheGapWithinTwoMilliseconds)
{
    const double rate = 48000.0;

    for (float level : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (level);
        Rig rig (rate, 2, 1000.0f, 10000.0f);
        auto& e = *rig.engine;
        rig.setAllGroups (-140.0f, -14.4f);
        e.resetSmoothed();
        // The expected 2 ms hold at a centre of 1 kHz, so a different centre would make the limits
        // below meaningless.
        ASSERT_EQ (e.bandCentres[0], 1000.0f);
        const auto floor = e.gainFloor[0];

        auto block = packedSine (96, 1000.0, rate, level, level);
        // The 96 samples are 2 ms at 48 kHz; processing them in two halves lets the gain be read
        // after 1 ms as well.
        rig.process (block, 0, 48);
        // The share of the way from the floor to 1 that the gain has covered. With a floor of
        // 0.1905, a gain of 0.702 gives 0.512 / 0.8095 = 0.632, which is 1 - e^-1.
        const auto closedAtOne = (e.gain[0][0] - floor) / (1.0f - floor);
        rig.process (block, 48, 48);
        const auto closedAtTwo = (e.gain[0][0] - floor) / (1.0f - floor);

        if (level > 0.0f)
        {
            EXPECT_GE (closedAtTwo, 0.63f);
            EXPECT_LE (closedAtTwo, 0.64f);
            EXPECT_LE (closedAtOne, 0.40f); // 1 - e^-0.5 = 0.393
            EXPECT_EQ (e.gain[1][0], e.gain[0][0]);
        }
        else
        {
            EXPECT_EQ (e.gain[0][0], floor);
            EXPECT_EQ (e.gain[1][0], floor);
        }
    }
}

// The sub-block schedule computes per band and sample what the kernel written out
// sample by sample computes.
TEST_F (Engine, KernelMatchesTheSampleBySampleArithmetic)
{
    struct Case
    {
        int channels;
        double rate;
        float threshold;
    };
    // Covers one and two channels and thresholds from far below the signal upwards. At 22050 Hz
    // the angle hold is at 8269 Hz, below the high limit of 14 kHz, so held bands are compared
    // too.
    const Case cases[] = { { 2, 48000.0, -30.0f }, { 1, 44100.0, -30.0f }, { 2, 96000.0, -140.0f }, { 2, 22050.0, -20.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels at " << c.rate);
        Rig rig (c.rate, c.channels, 30.0f, 14000.0f);
        auto& e = *rig.engine;
        rig.setAllGroups (c.threshold, 0.0f);
        const float ranges[] = { -14.4f, 2.4f, -6.0f, 0.0f, -14.4f, 1.0f };

        for (int g = 0; g < CalmorCoreProcessor::numGroups; ++g)
            e.groupRanges[g].value = ranges[g];

        e.beginBlock();
        e.resetSmoothed();

        // Built after the settings are converted and before any audio runs, so that both kernels
        // start from the same coefficients, gains and filter memories.
        ReferenceKernel reference (e);
        auto block = packedNoise (3000, 0.3f, 5);
        auto expected = block;

        for (auto& s : expected)
            reference.processSample (s, c.channels);

        rig.processOnly (block, 0, (uint32_t) block.size());

        // Stops at the first difference: the filters feed back, so one wrong sample would spoil
        // those after it and bury the useful index.
        for (size_t i = 0; i < block.size(); ++i)
            ASSERT_TRUE (sameBits (block[i], expected[i])) << "sample " << i;

        // The audio alone does not show all of the result, so the final gains and the collected
        // meter values must match as well.
        EXPECT_TRUE (sameArray (e.gain, reference.engine.gain));
        EXPECT_TRUE (sameArray (e.peakPower, reference.engine.peakPower));
        EXPECT_TRUE (sameArray (e.minGain, reference.engine.minGain));
    }
}

// However a block is cut into calls (sub-block edges, pieces shorter than the
// eight stages), every sample comes out bit for bit the same.
TEST_F (Engine, BlockSplittingDoesNotChangeTheResult)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        Rig whole (48000.0, channels), split (48000.0, channels);
        whole.setAllGroups (-40.0f, -14.4f);
        split.setAllGroups (-40.0f, -14.4f);

        const auto input = packedNoise (2000, 0.4f, 9);
        auto a = input, b = input;
        whole.processOnly (a, 0, (uint32_t) a.size());

        // Lengths on, just under and just over 8, 64 and 128, mixed with very short pieces. One
        // pass through the list covers 806 samples, so 2000 samples take two passes and part of a
        // third.
        const uint32_t lengths[] = { 1, 2, 7, 8, 9, 63, 64, 65, 127, 128, 129, 200, 3 };
        uint32_t start = 0;

        for (size_t n = 0; start < b.size(); ++n)
        {
            // Clips the last piece to the samples left: after 1958 samples the list offers 128,
            // but only 42 remain.
            const auto length = std::min (lengths[n % std::size (lengths)], (uint32_t) b.size() - start);
            split.processOnly (b, start, length);
            start += length;
        }

        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_TRUE (sameBits (a[i], b[i])) << "sample " << i;

        // Equal output could still hide memories that differ and would show up in a later block.
        EXPECT_TRUE (States (*whole.engine) == States (*split.engine));
    }
}

TEST_F (Engine, ZeroSampleViewChangesNothing)
{
    for (int channels : { 1, 2 })
    {
        Rig rig (48000.0, channels);
        rig.setAllGroups (-40.0f, -14.4f);
        auto block = packedNoise (300, 0.4f, 2);
        // Fills the filter memories and meter values first, so that a call which wrongly cleared
        // or advanced them would change bytes.
        rig.processOnly (block, 0, 300);

        std::vector<unsigned char> before (sizeof (CalmorCoreProcessor));
        // Copies the engine's raw bytes for comparison only; the copy is never used as an engine.
        // This takes in members that Coefficients and States do not cover.
        std::memcpy (before.data(), rig.engine.get(), before.size());
        const auto input = block;

        // A start inside the block with a length of 0, so that a loop running at least once would
        // alter real samples.
        rig.processOnly (block, 100, 0);

        EXPECT_EQ (std::memcmp (before.data(), rig.engine.get(), before.size()), 0) << channels;

        for (size_t i = 0; i < block.size(); ++i)
            EXPECT_TRUE (sameBits (block[i], input[i]));
    }
}

// Other channel counts pass the audio untouched and report no band activity; so
// does an engine that was never prepared.
TEST_F (Engine, UnsupportedChannelCountsPassTheAudioUntouched)
{
    Rig rig (48000.0, 3);
    auto unprepared = std::make_unique<CalmorCoreProcessor>();
    const auto input = packedNoise (500, 0.5f, 4);

    auto block = input;
    rig.process (block);

    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_TRUE (sameBits (block[i], input[i]));

    for (int lane = 0; lane < numBands; ++lane)
    {
        EXPECT_EQ (rig.engine->bandLevels[lane].load(), 0.0f);
        // A gain of 2 marks the absence of band activity, unlike the 1 that a reset writes. It
        // also lies above the 1.3183 that a range of +2.4 dB gives.
        EXPECT_EQ (rig.engine->bandMinGains[lane].load(), 2.0f);
    }

    // The block is known to equal the input after the checks above, so it is used again here. The
    // engine is called directly, because a Rig would prepare it.
    Sample* channel = block.data();
    unprepared->process ({ &channel, 1, 0, (uint32_t) block.size() });

    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_TRUE (sameBits (block[i], input[i]));
}

//==============================================================================
// Sample rates

// Below about 40 kHz the top bands would lie where the series drift or (past the
// Nyquist frequency) break down; their angles are held at 3/8 of the sample rate,
// so every coefficient stays finite and the output bounded, cut or lift.
TEST_F (Engine, LowSampleRatesKeepCoefficientsFiniteAndOutputBounded)
{
    for (double rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0 })
    {
        // The higher limit pushes more bands into the hold. At 8 kHz the hold is at 3000 Hz, which
        // holds bands 12-15 with a low limit of 25 Hz and bands 5-15 with 1600 Hz.
        for (float low : { 25.0f, 1600.0f })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, low limit " << low);
            Rig rig (rate, 2, low, 16000.0f);
            auto& e = *rig.engine;
            rig.setAllGroups (-60.0f, 0.0f);
            // Alternates cut and lift between neighbouring groups, so that held bands of both
            // kinds act together.
            const float ranges[] = { -14.4f, 2.4f, -14.4f, 2.4f, -14.4f, 2.4f };

            for (int g = 0; g < CalmorCoreProcessor::numGroups; ++g)
                e.groupRanges[g].value = ranges[g];

            e.beginBlock();
            e.resetSmoothed();

            const Coefficients coefficients (e);

            for (const auto& bank : coefficients.bank)
                for (const auto& row : bank)
                    for (float v : row)
                        ASSERT_TRUE (std::isfinite (v));

            for (const auto& stage : coefficients.stage)
                for (const auto& row : stage)
                    for (float v : row)
                        ASSERT_TRUE (std::isfinite (v));

            for (int lane = 0; lane < numBands; ++lane)
            {
                ASSERT_TRUE (std::isfinite (coefficients.fast[lane]) && coefficients.fast[lane] < 1.0f);
                ASSERT_TRUE (std::isfinite (coefficients.slow[lane]) && coefficients.slow[lane] < 1.0f);

                const auto& bank = e.detectorBanks[lane / 8];
                const auto reading = readBandPass (bank.b0[lane % 8], bank.a1[lane % 8], bank.a2[lane % 8], rate);
                // The hold is 0.375 of the rate; the small excess allows for rounding when the
                // centre is read back from float coefficients.
                EXPECT_LE (reading.centre, 0.3751 * rate);
            }

            // White noise at full scale, and a sine at the held centre, through cut and lift.
            auto noise = packedNoise ((size_t) rate, 1.0f, 8);
            auto sine = packedSine ((size_t) rate, 0.375 * rate, rate, 1.0f, 0.01f, 1.0f);
            float largest = 0.0f;

            // Both signals last one second and pass through the same engine, so the sine meets the
            // filter memories and gains that the noise left behind.
            for (auto* block : { &noise, &sine })
            {
                rig.process (*block);

                for (const auto& s : *block)
                    for (size_t lane = 0; lane < 4; ++lane)
                        largest = std::max (largest, std::abs (s[lane]));
            }

            EXPECT_TRUE (std::isfinite (largest));
            // Far above what the inputs of at most full scale should reach; it is there to catch
            // growth, not to measure the level.
            EXPECT_LT (largest, 8.0f);
        }
    }
}

// Below 44.1 kHz the bands above the hold would all act at the one held angle; lifted, their
// gains would multiply there (about 24 times at 8 kHz with the low limit at 1600 Hz). A tone
// between a quarter of the rate and Nyquist comes out no louder than with every band lifted
// at the standard rates, where the largest lift of all bands together is about 3.4 times.
TEST_F (Engine, BandsHeldAtTheAngleLimitDoNotAddUpTheirLifts)
{
    struct Case
    {
        double rate;
        float low;
    };
    // clang-format off
    const Case cases[] { { 8000.0, 1600.0f }, { 8000.0, 400.0f }, { 8000.0, 25.0f }, { 11025.0, 1600.0f },
                         { 16000.0, 1600.0f }, { 22050.0, 1600.0f }, { 32000.0, 1600.0f }, { 48000.0, 1600.0f } };
    // clang-format on
    constexpr float level = 0.1f;

    for (const auto& c : cases)
    {
        // Steps the tone by a hundredth of the rate: at 8 kHz from 2000 Hz in steps of 80 Hz,
        // passing the hold at 3000 Hz on the way.
        for (double share = 0.25; share < 0.5; share += 0.01)
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, low limit " << c.low << ", tone at " << share * c.rate << " Hz");
            Rig rig (c.rate, 2, c.low, 16000.0f, 8192);
            // The tone's peak power is 0.1 x 0.1 = 0.01, or -20 dB, well below the threshold of 0
            // dB. The gains therefore stay near their floors, where the full lift of 1.3183
            // applies.
            rig.setAllGroups (0.0f, 2.4f);

            auto tone = packedSine ((size_t) (c.rate / 2), share * c.rate, c.rate, level, level, level);
            // Half a second does not fit in one block at the higher rates: at 48 kHz the 24000
            // samples go in as 8192, 8192 and 7616.
            for (size_t start = 0; start < tone.size(); start += rig.maximumBlock)
                rig.process (tone, (uint32_t) start, (uint32_t) std::min ((size_t) rig.maximumBlock, tone.size() - start));

            float largest = 0.0f;
            // Only the second half is measured, so that the filters have settled after the tone's
            // onset. Lanes 0 and 1 are enough, as 2 and 3 are their copies.
            for (size_t i = tone.size() / 2; i < tone.size(); ++i)
                largest = std::max ({ largest, std::abs (tone[i][0]), std::abs (tone[i][1]) });

            // Four times the input leaves some room above the 3.4 times reached at standard rates,
            // yet is far below 24.
            EXPECT_LT (largest, 4.0f * level);
        }
    }
}

// From 44.1 kHz up, with limits up to 16 kHz, no angle reaches the hold.
TEST_F (Engine, StandardSampleRatesNeverReachTheAngleHold)
{
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        Rig rig (rate, 2, 1600.0f, 16000.0f);
        const auto& e = *rig.engine;

        for (int lane = 0; lane < numBands; ++lane)
        {
            // The tightest case is 44.1 kHz: the hold is at 16537 Hz and 0.98 of it at 16207 Hz,
            // while band 15 lies at about 16000 Hz. Both banks run at the same rate, so bank 0's
            // factor serves all lanes.
            EXPECT_LT (e.detectorBanks[0].radiansPerHertz * e.bandCentres[lane], CalmorCoreProcessor::maximumAngle * 0.98f);

            const auto& bank = e.detectorBanks[lane / 8];
            const auto reading = readBandPass (bank.b0[lane % 8], bank.a1[lane % 8], bank.a2[lane % 8], rate);
            // A band caught by the hold would read back a centre below its own, so this confirms
            // the same thing from the finished coefficients.
            EXPECT_NEAR (reading.centre / e.bandCentres[lane], 1.0, 2.0e-4);
        }
    }
}
