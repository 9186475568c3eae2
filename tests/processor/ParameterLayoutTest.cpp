/*
 * Pins down what a host and a user see of the plugin's parameters: their order, names, ranges and
 * defaults, how normalised values map to plain ones, and how values turn into text and back. The
 * text functions and the logarithmic range are tested on their own first or alongside, and then
 * through a real processor, where the parameter adds clamping and snapping. Expected values are
 * literal tables, so a change to a range, skew or text rule has to be matched by a change here.
 */
#include <gtest/gtest.h>

#include "plugin/parameters/ParameterIDs.h"
#include "plugin/parameters/ValueTexts.h"
#include "plugin/processor/CalmorAudioProcessor.h"
#include "vlib/processor/FormatFrequency.h"
#include "vlib/processor/MakeLogRange.h"

namespace
{

// The processor owns the parameter, so the returned reference is valid only while that processor
// lives.
juce::RangedAudioParameter& parameter (CalmorAudioProcessor& processor, const juce::String& id)
{
    auto* p = processor.parameters.getParameter (id);
    EXPECT_NE (p, nullptr) << id;
    return *p;
}

// The plain value a host's normalised value becomes, snapped as the parameter snaps it.
float plainValueFor (juce::RangedAudioParameter& p, float normalised)
{
    return p.convertFrom0to1 (normalised);
}

} // namespace

TEST (ParameterLayout, ListsFourteenParametersInHostOrder)
{
    // One row per parameter, with the row's position being its host index. Frequency rows show
    // interval 0 and skew 1 because their logarithmic range does its mapping and snapping in
    // functions of its own, not through these fields.
    struct Expected
    {
        const char* id;
        const char* name;
        bool isSwitch;
        float start, end, interval, skew, defaultValue;
    };

    // clang-format off
    const Expected table[] {
        { "T",        "Threshold",   false, -140.0f,   0.0f, 0.1f, 1.8f, -140.0f },
        { "R1",       "Range 1",     false,  -24.0f,   6.0f, 0.1f, 1.0f,    0.0f },
        { "R2",       "Range 2",     false,  -24.0f,   6.0f, 0.1f, 1.0f,    0.0f },
        { "R3",       "Range 3",     false,  -24.0f,   6.0f, 0.1f, 1.0f,    0.0f },
        { "R4",       "Range 4",     false,  -24.0f,   6.0f, 0.1f, 1.0f,    0.0f },
        { "R5",       "Range 5",     false,  -24.0f,   6.0f, 0.1f, 1.0f,    0.0f },
        { "R6",       "Range 6",     false,  -24.0f,   6.0f, 0.1f, 1.0f,    0.0f },
        { "LOWFREQ",  "Low Freq",    false,   25.0f, 16000.0f, 0.0f, 1.0f,  25.0f },
        { "HIGHFREQ", "High Freq",   false,   25.0f, 16000.0f, 0.0f, 1.0f, 16000.0f },
        { "HPENABLE", "HPF Enable",  true,     0.0f,   1.0f, 1.0f, 1.0f,    0.0f },
        { "LPENABLE", "LPF Enable",  true,     0.0f,   1.0f, 1.0f, 1.0f,    0.0f },
        { "HFBIAS",   "HF Bias",     true,     0.0f,   1.0f, 1.0f, 1.0f,    0.0f },
        { "STLINK",   "Stereo Link", false,    0.0f, 100.0f, 1.0f, 1.0f,    0.0f },
        { "BYPASS",   "Bypass",      true,     0.0f,   1.0f, 1.0f, 1.0f,    0.0f },
    };
    // clang-format on

    CalmorAudioProcessor processor;
    const auto& hostParameters = processor.getParameters();
    // Stops the test on a wrong size, since the loop below indexes both the host list and the
    // table up to 13.
    ASSERT_EQ (hostParameters.size(), 14);

    for (int index = 0; index < 14; ++index)
    {
        const auto& expected = table[index];
        // The host list holds the general parameter type; the ID, the range and the plain-value
        // conversion need the ranged one.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (hostParameters[index]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (p->getParameterID(), expected.id);
        EXPECT_EQ (p->getName (100), expected.name);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // The type check tells a real switch from a float parameter that merely runs from 0 to 1.
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr, expected.isSwitch);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.start);
        EXPECT_FLOAT_EQ (range.end, expected.end);
        EXPECT_FLOAT_EQ (range.interval, expected.interval);
        EXPECT_FLOAT_EQ (range.skew, expected.skew);
        // The default is stored normalised, so it is converted back to plain units first, and the
        // tolerance absorbs the rounding of that round trip.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), expected.defaultValue, 1.0e-4f);
    }
}

TEST (ParameterLayout, NormalisedValuesMapAsHostsSeeThem)
{
    CalmorAudioProcessor processor;
    auto& threshold = parameter (processor, ParameterIDs::threshold);
    auto& range = parameter (processor, ParameterIDs::range (0));
    auto& lowFrequency = parameter (processor, ParameterIDs::lowFrequency);
    auto& highFrequency = parameter (processor, ParameterIDs::highFrequency);

    // Frequencies get zero tolerance because snapping makes them whole numbers. Halfway on the
    // threshold is 0.5^(1/1.8) = 0.6804 of 140 dB, so -44.74, which snaps to -44.7. Halfway on a
    // frequency is 25 * sqrt(640) = 632.46, which snaps to 632.
    struct Case
    {
        juce::RangedAudioParameter* p;
        float normalised;
        float plain;
        float tolerance;
    };
    // clang-format off
    const Case toPlain[] {
        { &threshold,     0.0f,  -140.0f, 1.0e-4f },
        { &threshold,     0.5f,   -44.7f, 1.0e-4f },
        { &threshold,     1.0f,     0.0f, 1.0e-4f },
        { &range,         0.8f,     0.0f, 1.0e-4f },
        { &lowFrequency,  0.0f,    25.0f, 0.0f },
        { &lowFrequency,  0.25f,  126.0f, 0.0f },
        { &lowFrequency,  0.5f,   632.0f, 0.0f },
        { &lowFrequency,  0.75f, 3181.0f, 0.0f },
        { &highFrequency, 1.0f, 16000.0f, 0.0f },
    };
    // clang-format on

    for (const auto& c : toPlain)
        EXPECT_NEAR (plainValueFor (*c.p, c.normalised), c.plain, c.tolerance)
            << c.p->getParameterID() << " at " << c.normalised;

    // The inverse direction: -60 dB lies 80/140 = 0.5714 of the way up, and 0.5714^1.8 = 0.3652.
    // For 1000 Hz it is ln(40) / ln(640) = 0.5709.
    EXPECT_NEAR (threshold.convertTo0to1 (-60.0f), 0.3652f, 5.0e-5f);
    EXPECT_NEAR (lowFrequency.convertTo0to1 (1000.0f), 0.5709f, 5.0e-5f);

    // Steps of 0.1 dB for the ranges and whole hertz for the limits.
    EXPECT_NEAR (range.convertFrom0to1 (range.convertTo0to1 (-3.04f)), -3.0f, 1.0e-5f);
    // The value survives the trip to normalised and back as about 440.4, and the parameter's
    // snapping then brings it to 440.
    EXPECT_FLOAT_EQ (lowFrequency.convertFrom0to1 (lowFrequency.convertTo0to1 (440.4f)), 440.0f);
}

TEST (ParameterLayout, LogRangeKeepsItsOwnLogarithmsAndSnapsToWholeIntervals)
{
    // The step of 1.0 is passed in, yet the public interval field stays 0; the step takes effect
    // only through snapToLegalValue.
    const auto range = vlib::makeLogRange (25.0f, 16000.0f, 1.0f);

    EXPECT_EQ (range.interval, 0.0f);
    EXPECT_EQ (range.skew, 1.0f);
    // Unsnapped, normalised 1 lies a little below the end; snapping lands on it.
    EXPECT_NEAR (range.convertFrom0to1 (1.0f), 16000.0f, 0.05f);
    // Conversion on the bare range does not snap, unlike the same call on a parameter, so the
    // fraction of 632.46 is still there.
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 632.46f, 0.01f);

    // Snapping both rounds and limits: 24 and 3 lie below the start and become 25, 20000 becomes
    // 16000, and 25.5 goes to 26.
    struct Case
    {
        float value;
        float snapped;
    };
    // clang-format off
    const Case cases[] { { 632.46f, 632.0f }, { 25.5f, 26.0f }, { 24.0f, 25.0f }, { 3.0f, 25.0f },
                         { 15999.6f, 16000.0f }, { 20000.0f, 16000.0f } };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ (range.snapToLegalValue (c.value), c.snapped) << c.value;
}

TEST (ValueTexts, ValueToTextRules)
{
    // The text is produced while the table is being built, so the loop only compares finished
    // strings.
    struct Case
    {
        juce::String text;
        const char* expected;
    };
    // The unit is chosen before rounding: 999.5 is still below 1000, so it reads "1000 Hz" and not
    // "1.0 kHz". Halves in hertz go to the even number, as 998.5 gives 998 and 999.5 gives 1000.
    // With its last argument true, formatFrequency drops a zero decimal, so 2000 reads "2 kHz"
    // while 1500 keeps "1.5 kHz". The length argument of 3 does not shorten "-44.7 dB", and 100
    // percent is written without its sign.
    const Case cases[] {
        { ValueTexts::decibelsToText (-140.0f, 0), "-140.0 dB" },
        { ValueTexts::decibelsToText (0.0f, 0), "0.0 dB" },
        { ValueTexts::decibelsToText (-44.7f, 3), "-44.7 dB" },
        { ValueTexts::frequencyToText (25.0f, 0), "25 Hz" },
        { ValueTexts::frequencyToText (999.0f, 0), "999 Hz" },
        { ValueTexts::frequencyToText (998.5f, 0), "998 Hz" },
        { ValueTexts::frequencyToText (999.5f, 0), "1000 Hz" },
        { ValueTexts::frequencyToText (1000.0f, 0), "1.0 kHz" },
        { ValueTexts::frequencyToText (1050.0f, 0), "1.1 kHz" },
        { ValueTexts::frequencyToText (1234.5f, 0), "1.2 kHz" },
        { ValueTexts::frequencyToText (16000.0f, 0), "16.0 kHz" },
        { vlib::formatFrequency (2000.0f, 1, true), "2 kHz" },
        { vlib::formatFrequency (1500.0f, 1, true), "1.5 kHz" },
        { vlib::formatFrequency (10000.0f, 0, true), "10 kHz" },
        { ValueTexts::percentToText (0.0f, 0), "0%" },
        { ValueTexts::percentToText (50.0f, 0), "50%" },
        { ValueTexts::percentToText (99.0f, 0), "99%" },
        { ValueTexts::percentToText (100.0f, 0), "100" },
        { ValueTexts::bypassToText (true, 0), "Bypassed" },
        { ValueTexts::bypassToText (false, 0), "Normal" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.text, c.expected);
}

TEST (ValueTexts, TextToValueRules)
{
    struct Case
    {
        float value;
        float expected;
    };
    // Only a lower-case k multiplies by 1000: "2k" is 2000 but "2K" is 2. Frequencies lose their
    // minus sign, decibels keep it, and text without a number gives 0. Nothing is limited at this
    // stage, so "35k" percent really yields 35000.
    const Case cases[] {
        { ValueTexts::textToDecibels ("-20 dB"), -20.0f },
        { ValueTexts::textToDecibels ("+3.5"), 3.5f },
        { ValueTexts::textToDecibels ("loud"), 0.0f },
        { ValueTexts::textToFrequency ("1.5 kHz"), 1500.0f },
        { ValueTexts::textToFrequency ("440 Hz"), 440.0f },
        { ValueTexts::textToFrequency ("-3"), 3.0f },
        { ValueTexts::textToFrequency ("1.5 K"), 1.5f },
        { ValueTexts::textToFrequency ("2k"), 2000.0f },
        { ValueTexts::textToFrequency ("2K"), 2.0f },
        { ValueTexts::textToFrequency ("abc"), 0.0f },
        { ValueTexts::textToPercent ("35%"), 35.0f },
        { ValueTexts::textToPercent ("35k"), 35000.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (c.value, c.expected);
}

TEST (ValueTexts, ParametersClampAndSnapWhatIsTyped)
{
    CalmorAudioProcessor processor;

    // Same parsing as above, now followed by the parameter's own range. "35k" parses to 35000 and
    // ends at 100; "abc" parses to 0, which lies below the lowest frequency and becomes 25;
    // "nothing" also parses to 0, but that is a legal range value and stays.
    struct Case
    {
        const char* id;
        const char* typed;
        float plain;
    };
    // clang-format off
    const Case cases[] {
        { ParameterIDs::stereoLink,    "35k",        100.0f },
        { ParameterIDs::stereoLink,    "42.4%",       42.0f },
        { ParameterIDs::lowFrequency,  "abc",         25.0f },
        { ParameterIDs::highFrequency, "2k",        2000.0f },
        { ParameterIDs::highFrequency, "99 kHz",   16000.0f },
        { ParameterIDs::threshold,     "-300",      -140.0f },
        { ParameterIDs::range (1),     "nothing",      0.0f },
        { ParameterIDs::range (1),     "-3.04",       -3.0f },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        auto& p = parameter (processor, c.id);
        // getValueForText returns a normalised value, so it is converted back before comparing;
        // the result has been through both limiting and snapping, as with "42.4%" becoming 42.
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (c.typed)), c.plain, 1.0e-4f) << c.id << " " << c.typed;
    }

    // The switches keep the framework's texts; the bypass switch names its states.
    auto& highPass = parameter (processor, ParameterIDs::highPass);
    // getText takes a normalised value and a maximum length; 10 is enough for the longest text
    // expected here.
    EXPECT_EQ (highPass.getText (1.0f, 10), "On");
    EXPECT_EQ (highPass.getText (0.0f, 10), "Off");
    auto& bypass = parameter (processor, ParameterIDs::bypass);
    EXPECT_EQ (bypass.getText (1.0f, 10), "Bypassed");
    EXPECT_EQ (bypass.getText (0.0f, 10), "Normal");
    // These go from normalised to plain to text, so 0.5 must give the same -44.7 and 632 as the
    // mapping table earlier.
    EXPECT_EQ (parameter (processor, ParameterIDs::threshold).getText (0.5f, 10), "-44.7 dB");
    EXPECT_EQ (parameter (processor, ParameterIDs::lowFrequency).getText (0.5f, 10), "632 Hz");
}
