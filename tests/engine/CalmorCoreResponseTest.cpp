#include "tests/engine/EngineTestRig.h"

#include "vlib/dsp/FastMath.h"

#include <gtest/gtest.h>

#include <complex>

using namespace engine_test;

namespace
{
constexpr double rate = 48000.0;
constexpr size_t impulseLength = 1 << 15;

/** The audio path's impulse responses of the first and last channel, with the
    detector silent so every gain sits at its floor.
*/
struct ImpulseResponse
{
    ImpulseResponse (Rig& rig, int channels)
    {
        std::vector<Sample> block (impulseLength);
        block[0] = Sample (1.0f, 0.5f, 0.0f, 0.0f);

        for (uint32_t start = 0; start < impulseLength; start += 4096)
            rig.process (block, start, 4096);

        first.resize (impulseLength);
        last.resize (impulseLength);

        for (size_t i = 0; i < impulseLength; ++i)
        {
            first[i] = block[i][0];
            last[i] = channels == 2 ? 2.0f * block[i][1] : block[i][0];
        }
    }

    static double magnitudeDb (const std::vector<float>& h, double frequency)
    {
        const auto step = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / rate);
        std::complex<double> rotation (1.0), sum;

        for (float v : h)
        {
            sum += (double) v * rotation;
            rotation *= step;
        }

        return 20.0 * std::log10 (std::abs (sum));
    }

    std::vector<float> first, last;
};

std::vector<double> logSpacedFrequencies (double from, double to, int count)
{
    std::vector<double> result;

    for (int i = 0; i < count; ++i)
        result.push_back (from * std::pow (to / from, i / (double) (count - 1)));

    return result;
}

class EngineResponse : public ::testing::Test
{
    juce::ScopedNoDenormals noDenormals;
};
} // namespace

// One group's floor at -24 dB (a scaled range of -14.4 dB), every other range at
// 0 dB: the response dips at least to the floor at the group's band centres, the
// audio band-passes' skirts (1.6 band steps wide) fade within a few bands, and
// it is flat beyond. Both channels, and the mono kernel, measure the same.
TEST_F (EngineResponse, OneGroupsFloorDipsAtItsBandsAndIsFlatElsewhere)
{
    const auto floorDb = 20.0 * std::log10 ((double) vlib::fastPow2 (CalmorCoreProcessor::log2GainPerDecibel * -14.4f));

    for (int group = 0; group < CalmorCoreProcessor::numGroups; ++group)
    {
        std::vector<double> stereoDb;

        for (int channels : { 2, 1 })
        {
            SCOPED_TRACE (testing::Message() << channels << " channels, group " << group);
            Rig rig (rate, channels);
            auto& e = *rig.engine;
            rig.setAllGroups (-140.0f, 0.0f);
            e.groupRanges[group].value = -14.4f;
            e.beginBlock();
            e.resetSmoothed();

            const ImpulseResponse response (rig, channels);

            for (int band = 0; band < numBands; ++band)
            {
                SCOPED_TRACE (band);
                int distance = numBands;

                for (int other = 0; other < numBands; ++other)
                    if (CalmorCoreProcessor::laneGroups[laneOfBand (other)] == group)
                        distance = std::min (distance, std::abs (band - other));

                const double centre = e.bandCentres[laneOfBand (band)];
                const auto db = ImpulseResponse::magnitudeDb (response.first, centre);
                EXPECT_NEAR (ImpulseResponse::magnitudeDb (response.last, centre), db, 1.0e-4);

                if (distance == 0)
                    EXPECT_LT (db, floorDb + 0.5);
                else if (distance < 4)
                    EXPECT_LT (db, -0.5);
                else if (distance < 6)
                    EXPECT_NEAR (db, 0.0, 0.6);
                else
                    EXPECT_NEAR (db, 0.0, 0.1);

                if (channels == 2)
                    stereoDb.push_back (db);
                else
                    EXPECT_NEAR (db, stereoDb[(size_t) band], 1.0e-4);
            }
        }
    }
}

// With the ranges at their default of 0 dB the floors are 1 + 2^-15: the path lifts
// each band by at most 3.1e-5 of itself, flat within 0.001 dB. Floors of exactly
// unity subtract nothing at all.
TEST_F (EngineResponse, UnityFloorsAreFlat)
{
    for (int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        Rig rig (rate, channels);
        rig.setAllGroups (-140.0f, 0.0f);
        rig.engine->resetSmoothed();

        const ImpulseResponse response (rig, channels);
        double largest = 0.0;

        for (auto frequency : logSpacedFrequencies (20.0, 20000.0, 241))
            largest = std::max (largest, std::abs (ImpulseResponse::magnitudeDb (response.first, frequency)));

        EXPECT_LT (largest, 0.001);
    }

    Rig exact (rate, 2);
    auto& e = *exact.engine;
    std::fill (std::begin (e.gainFloor), std::end (e.gainFloor), 1.0f);
    std::fill (std::begin (e.gainSpan), std::end (e.gainSpan), 0.0f);
    e.resetSmoothed();

    const auto input = packedNoise (4096, 0.5f, 1);
    auto block = input;
    exact.processOnly (block, 0, (uint32_t) block.size());

    for (size_t i = 0; i < block.size(); ++i)
    {
        ASSERT_EQ (block[i][0], input[i][0]) << i;
        ASSERT_EQ (block[i][1], input[i][1]) << i;
    }
}
