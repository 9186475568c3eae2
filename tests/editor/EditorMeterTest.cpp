#include <gtest/gtest.h>

#include "tests/editor/EditorTestSupport.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/helpers/MessageLoop.h"

#include <cmath>

using editor_testing::EditorTest;

namespace
{

constexpr float remainingShare = 9.0f / 19.0f; // of a slow meter's gap after one tick

// The meter feed's approximations err by a few thousandths of a decibel.
constexpr float decibelTolerance = 0.02f;

float toDecibels (float amplitude)
{
    return 20.0f * std::log10 (amplitude);
}

// A gain as a position on the Range scale, where the meters stop: -24 dB of Range floors
// a band at -14.4 dB, +6 lifts it by 2.4 dB.
float rangeUnits (float gain)
{
    const auto decibels = toDecibels (gain);
    return juce::jlimit (-24.0f, 6.0f, decibels < 0.0f ? decibels / 0.6f : decibels / 0.4f);
}

class MeterFeedTest : public EditorTest
{
protected:
    MeterFeedTest()
    {
        prepare (2);
        openEditor();
    }

    void tick() { editor->timerCallback(); }

    void setAllGains (float gain)
    {
        for (int band = 0; band < 16; ++band)
            setBandGain (band, gain);
    }

    vlib::LinearBarMeter& thresholdMeter (size_t index) { return editor->thresholdSlider.meters[index]; }
    vlib::LinearBarMeter& rangeMeter (size_t slider, size_t index) { return editor->rangeSliders[slider].meters[index]; }
};

} // namespace

TEST_F (MeterFeedTest, BeforeTheFirstBlockThresholdSitsAtTheBottomAndRangesAtZero)
{
    for (auto& meter : editor->thresholdSlider.meters)
        EXPECT_FLOAT_EQ (meter.value, -140.0f);

    for (auto& rangeSlider : editor->rangeSliders)
        for (auto& meter : rangeSlider.meters)
            EXPECT_NEAR (meter.value, 0.0f, decibelTolerance);
}

TEST_F (MeterFeedTest, SilenceBringsTheThresholdMetersToTheBottomInOneTick)
{
    thresholdMeter (0).setValue (0.0f);
    thresholdMeter (1).setValue (-10.0f);
    setBandLevels (0.0f);

    tick();

    EXPECT_FLOAT_EQ (thresholdMeter (0).value, -140.0f);
    EXPECT_FLOAT_EQ (thresholdMeter (1).value, -140.0f);
}

TEST_F (MeterFeedTest, ThresholdMetersRiseAtOnceAndFallByTenNineteenthsOfTheGap)
{
    // The quietest band on the first meter, the loudest on the second.
    setBandLevels (0.01f);
    processor.core.bandLevels[7] = 0.1f;
    tick();

    EXPECT_NEAR (thresholdMeter (0).value, -40.0f, decibelTolerance);
    EXPECT_NEAR (thresholdMeter (1).value, -20.0f, decibelTolerance);

    setBandLevels (0.001f);

    for (int n = 1; n <= 3; ++n)
    {
        tick();
        const auto share = std::pow (remainingShare, (float) n);
        EXPECT_NEAR (thresholdMeter (0).value, -60.0f + 20.0f * share, decibelTolerance) << n << " ticks";
        EXPECT_NEAR (thresholdMeter (1).value, -60.0f + 40.0f * share, decibelTolerance) << n << " ticks";
    }

    // Rising again is immediate, from wherever the fall had got to.
    setBandLevels (0.5f);
    tick();
    EXPECT_NEAR (thresholdMeter (0).value, toDecibels (0.5f), decibelTolerance);
    EXPECT_NEAR (thresholdMeter (1).value, toDecibels (0.5f), decibelTolerance);
}

TEST_F (MeterFeedTest, RangeMetersShowTheLeastAndTheMostChangeOfTheirGroup)
{
    struct Case
    {
        const char* name;
        float range;         // the group's Range setting
        float gains[3];      // bands 5, 6 and 7: the third group, under Range 3
        bool jumps;          // the bars leave 0 at once, or with the slew
        float first, second; // the targets of the two meters, as gains
    };

    const Case table[] {
        // Attenuation under a negative Range: bars grow downwards from 0 with the slew;
        // the first (brighter) meter shows the band changed least.
        { "negative range, attenuation", -12.0f, { 0.5f, 0.25f, 0.8f }, false, 0.8f, 0.25f },
        // Boost under a positive Range grows upwards with the slew, least change first.
        { "positive range, boost", 3.0f, { 1.2f, 1.1f, 1.3f }, false, 1.1f, 1.3f },
        // At exactly 0 the positive rule holds: the first meter takes the smallest gain,
        // and a bar below 0 there shrinks towards the target at once.
        { "zero range, attenuation", 0.0f, { 0.5f, 0.9f, 0.7f }, true, 0.5f, 0.9f },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        setParameter (ParameterIDs::range (2), c.range);
        setAllGains (1.0f);
        tick();

        for (int i = 0; i < 3; ++i)
            setBandGain (5 + i, c.gains[i]);

        tick();

        const auto k = c.jumps ? 1.0f : 1.0f - remainingShare;
        EXPECT_NEAR (rangeMeter (2, 0).value, k * rangeUnits (c.first), decibelTolerance);
        EXPECT_NEAR (rangeMeter (2, 1).value, k * rangeUnits (c.second), decibelTolerance);

        // The groups beside it saw no change.
        EXPECT_NEAR (rangeMeter (1, 0).value, 0.0f, decibelTolerance);
        EXPECT_NEAR (rangeMeter (3, 1).value, 0.0f, decibelTolerance);

        // Back to unity: a bar that had grown away from 0 returns at once.
        setAllGains (1.0f);
        tick();

        if (! c.jumps)
        {
            EXPECT_NEAR (rangeMeter (2, 0).value, 0.0f, decibelTolerance);
            EXPECT_NEAR (rangeMeter (2, 1).value, 0.0f, decibelTolerance);
        }
    }
}

TEST_F (MeterFeedTest, EachRangeMeterReadsItsOwnBands)
{
    // Every band its own gain; each group's meters land on its own bands' extremes.
    const int firstBands[] { 0, 2, 5, 8, 11, 14, 16 };

    for (int band = 0; band < 16; ++band)
        setBandGain (band, 0.9f - 0.05f * (float) band);

    for (auto* id : ParameterIDs::ranges)
        setParameter (id, 0.0f);

    tick();

    for (size_t slider = 0; slider < 6; ++slider)
    {
        SCOPED_TRACE ((int) slider);
        const auto largestGain = 0.9f - 0.05f * (float) firstBands[slider];
        const auto smallestGain = 0.9f - 0.05f * (float) (firstBands[slider + 1] - 1);

        // Range at 0: the positive rule, and the bars below 0 jump.
        EXPECT_NEAR (rangeMeter (slider, 0).value, rangeUnits (smallestGain), decibelTolerance);
        EXPECT_NEAR (rangeMeter (slider, 1).value, rangeUnits (largestGain), decibelTolerance);
    }
}

TEST_F (MeterFeedTest, APositiveRangeLiftsItsQuietBandsAndTheMetersShowTheLift)
{
    // Audio far below the threshold: the bands under Range 3 head for their floor, 3 dB
    // of Range times 0.4 above unity, and every other band stays at unity.
    setParameter (ParameterIDs::threshold, -20.0f);
    setParameter (ParameterIDs::range (2), 3.0f);

    // About a second of quiet noise, the meters ticking every 33 ms as they do.
    juce::Random random (3);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    for (int n = 0; n < 96; ++n)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (c, i, 1.0e-4f * (random.nextFloat() * 2.0f - 1.0f));

        processor.processBlock (block, midi);
        if (n % 3 == 2)
            tick();
    }

    // The slow smoothing of a single-precision gain stops about 1.6e-4 short of the
    // floor, where its step falls below the gain's resolution.
    const auto lift = std::pow (10.0f, 1.2f / 20.0f);
    for (int lane = 0; lane < 16; ++lane)
    {
        const bool underRange3 = lane == 10 || lane == 12 || lane == 14; // bands 5, 6 and 7
        EXPECT_NEAR (processor.core.bandMinGains[lane].load(), underRange3 ? lift : 1.0f, underRange3 ? 3.0e-4f : 1.0e-4f)
            << "lane " << lane;
    }

    for (size_t slider = 0; slider < 6; ++slider)
        for (size_t index = 0; index < 2; ++index)
            EXPECT_NEAR (rangeMeter (slider, index).value, slider == 2 ? 3.0f : 0.0f, decibelTolerance)
                << "range " << slider + 1 << ", meter " << index;
}

TEST_F (MeterFeedTest, AMinimumGainOfTwoShowsTheTopOfTheScale)
{
    // The engine leaves 2.0 after a block in which it processed nothing.
    setAllGains (2.0f);
    tick();

    for (auto& rangeSlider : editor->rangeSliders)
        for (auto& meter : rangeSlider.meters)
            EXPECT_FLOAT_EQ (meter.value, 6.0f);
}

TEST_F (MeterFeedTest, BypassPutsTheMetersAtRestAtOnce)
{
    setBandLevels (0.5f);
    setAllGains (0.5f);
    setParameter (ParameterIDs::range (0), -12.0f);
    tick();
    tick();
    ASSERT_GT (thresholdMeter (0).value, -10.0f);
    ASSERT_LT (rangeMeter (0, 1).value, -5.0f);

    setParameter (ParameterIDs::bypass, 1.0f);
    ASSERT_TRUE (editor->footer.bypassButton.getToggleState());
    tick();

    for (auto& meter : editor->thresholdSlider.meters)
        EXPECT_FLOAT_EQ (meter.value, -140.0f);

    for (auto& rangeSlider : editor->rangeSliders)
        for (auto& meter : rangeSlider.meters)
            EXPECT_FLOAT_EQ (meter.value, 0.0f);

    // Bypass off: the meters resume from rest with their usual ballistics.
    setParameter (ParameterIDs::bypass, 0.0f);
    tick();
    EXPECT_NEAR (thresholdMeter (0).value, toDecibels (0.5f), decibelTolerance);
    EXPECT_NEAR (rangeMeter (0, 1).value, (1.0f - remainingShare) * rangeUnits (0.5f), decibelTolerance);
}

TEST_F (MeterFeedTest, PictureOfTheEditorWithMovingMeters)
{
    setParameter (ParameterIDs::threshold, -50.0f);
    setParameter (ParameterIDs::range (1), -12.0f);
    setParameter (ParameterIDs::range (4), 0.5f);
    setParameter (ParameterIDs::highPass, 1.0f);

    for (int band = 0; band < 16; ++band)
        processor.core.bandLevels[band] = 0.002f * (float) (band + 1);

    setAllGains (1.0f);
    for (auto band : { 2, 3, 4 })
        setBandGain (band, 0.3f + 0.1f * (float) band);

    setBandGain (11, 1.2f);
    setBandGain (12, 1.4f);
    setBandGain (13, 1.3f);

    for (int i = 0; i < 20; ++i)
        tick();

    const auto image = gui_testing::paintToImage (*editor);
    EXPECT_TRUE (gui_testing::savePicture (image, "editor.png").existsAsFile());

    // The threshold bars in their greys, the attenuation bars in green, the boost in rose.
    const auto threshold = editor->thresholdSlider.getBounds();
    const auto range2 = editor->rangeSliders[1].getBounds();
    const auto range5 = editor->rangeSliders[4].getBounds();
    const auto near = [] (juce::uint32 argb) { return [argb] (juce::Colour c) { return gui_testing::isNear (c, juce::Colour (argb)); }; };

    EXPECT_GT (gui_testing::countPixels (image, threshold, near (0xff808080)), 100);
    EXPECT_GT (gui_testing::countPixels (image, threshold, near (0xff474747)), 100);
    EXPECT_GT (gui_testing::countPixels (image, range2, near (0xff6dd080)), 50);
    EXPECT_GT (gui_testing::countPixels (image, range2, near (0xff3c7347)), 50);
    EXPECT_EQ (gui_testing::countPixels (image, range2, near (0xffd06d7f)), 0);
    EXPECT_GT (gui_testing::countPixels (image, range5, near (0xffd06d7f)), 5);
    EXPECT_GT (gui_testing::countPixels (image, range5, near (0xff733c46)), 20);
    EXPECT_EQ (gui_testing::countPixels (image, editor->rangeSliders[0].getBounds(), near (0xff6dd080)), 0);
}

//==============================================================================
TEST_F (EditorTest, BandCaptionsFollowTheFrequencyLimits)
{
    auto& e = openEditor();

    struct Case
    {
        float low, high;
        const char* captions[4];
    };

    const Case table[] {
        { 25.0f, 16000.0f, { "91 Hz", "331 Hz", "1.2 kHz", "4.4 kHz" } },
        { 100.0f, 1000.0f, { "158 Hz", "251 Hz", "398 Hz", "631 Hz" } },
        { 100.0f, 16000.0f, { "276 Hz", "761 Hz", "2.1 kHz", "5.8 kHz" } },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (juce::String (c.low) + " to " + juce::String (c.high));
        setParameter (ParameterIDs::lowFrequency, c.low);
        setParameter (ParameterIDs::highFrequency, c.high);

        ASSERT_NEAR (e.lowFreqSlider.getValue(), c.low, 0.5);
        ASSERT_NEAR (e.highFreqSlider.getValue(), c.high, 0.5);

        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ (e.frequencyLabels[k].getText(), c.captions[k]) << "caption " << k;
    }

    // A low limit the rule pulls down: the captions follow the box's constrained value.
    e.lowFreqSlider.setValue (5000.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (e.lowFreqSlider.getValue(), 1600.0);
    EXPECT_EQ (e.frequencyLabels[0].getText(), "2.5 kHz");
    EXPECT_EQ (e.frequencyLabels[3].getText(), "10.1 kHz");
}

TEST_F (EditorTest, StereoLinkIsShownForExactlyTwoInputs)
{
    auto& e = openEditor();

    for (const auto& [inputs, shown] : { std::pair { 0, false }, { 1, false }, { 2, true }, { 3, false }, { 2, true } })
    {
        e.numChannelsChanged (inputs, 2, inputs, 2);
        EXPECT_EQ (e.stereoLinkSlider.isVisible(), shown) << inputs << " inputs";
        EXPECT_EQ (e.stereoLinkLabel.isVisible(), shown) << inputs << " inputs";
    }

    // A host that changes the layout later: the change message hides the box.
    prepare (2);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return e.stereoLinkSlider.isVisible(); }));
    prepare (1);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ! e.stereoLinkSlider.isVisible(); }));
    EXPECT_FALSE (e.stereoLinkLabel.isVisible());
}
