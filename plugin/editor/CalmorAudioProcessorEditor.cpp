/*
 * Connects the controls to their parameters, lays them out in a window of fixed size and shows the
 * levels and gains that the processor reports for its bands. The constructor attaches, styles and
 * adds the controls, fills the meters once and starts a timer that refreshes them on each tick. A
 * refresh reduces the bands to a lowest and a highest value, converts these to the scale of the
 * slider they belong to and moves the two meters of that slider towards them. The frequency
 * captions are refreshed separately, through the callback of the frequency constrainer.
 */
#include "plugin/editor/CalmorAudioProcessorEditor.h"

#include "plugin/parameters/ParameterIDs.h"
#include "vlib/dsp/FastMath.h"
#include "vlib/gui/MyColourIds.h"
#include "vlib/gui/Palette.h"
#include "vlib/processor/FormatFrequency.h"

#include <algorithm>

namespace
{

using BarMeter = vlib::LinearBarMeter;

// Range slider n governs band group n: the meters take a group's extremes over one run of
// adjacent bands.
constexpr auto& rangeBandGroups = CalmorAudioProcessor::bandGroups;

constexpr float decibelsPerOctave = 6.0206f;  // 20 log10 (2): decibels from log2 of an amplitude
constexpr float meterSlewFactor = 0.5263158f; // 10/19 of the gap per 33 ms tick
constexpr float captionExponent = 0.2f;       // the captions split the span into fifths

// A meter's gain in dB back on the Range scale: the processor scales a Range by these.
constexpr float negativeRangeFactor = 1.0f / CalmorAudioProcessor::negativeRangeScale;
constexpr float positiveRangeFactor = 1.0f / CalmorAudioProcessor::positiveRangeScale;

const juce::Colour markColour { 0x26ffffff };
const juce::Colour zeroMarkColour { 0x73ffffff };
const juce::Colour thresholdMeterColour { 0xff808080 };
constexpr float secondMeterDarkening = 0.8f;

// Expects an amplitude, not a power: 0.5 has a log2 of -1 and gives -6.02 dB.
float toDecibels (float amplitude) noexcept
{
    return decibelsPerOctave * vlib::fastLog2 (amplitude);
}

// The sign of the change picks the factor. Unity gain gives 0 with either one, so the two halves
// of the scale meet there.
float toRangeUnits (float gain) noexcept
{
    const auto decibels = toDecibels (gain);
    return decibels < 0.0f ? decibels * negativeRangeFactor : decibels * positiveRangeFactor;
}

// Moves a meter towards its target: all the way in the fast direction, by the slew factor
// in the other.
void moveMeter (BarMeter& meter, float target, bool jumpWhenRising)
{
    const auto current = meter.value;
    const auto rising = target > current;
    // With jumpWhenRising set, a meter at -60 goes to a target of -20 in one call; on the way back
    // the first call takes it only to about -41. When the target equals the current value the gap
    // is 0 and either factor leaves the meter where it is.
    const auto k = rising == jumpWhenRising ? 1.0f : meterSlewFactor;
    meter.setValue (current + k * (target - current));
}

juce::String markText (float value)
{
    return juce::String (juce::roundToInt (value));
}

} // namespace

//==============================================================================
CalmorAudioProcessorEditor::CalmorAudioProcessorEditor (CalmorAudioProcessor& p)
    : vlib::MyAudioProcessorEditor (p, &attachments),
      sampleRateSupport (p.processorSpec),
      attachments (p.parameters),
      audioProcessor (p)
{
    setupAccessibility();

    attachSlider (lowFreqSlider, ParameterIDs::lowFrequency);
    attachSlider (highFreqSlider, ParameterIDs::highFrequency);
    attachButton (highPassButton, ParameterIDs::highPass);
    attachButton (lowPassButton, ParameterIDs::lowPass);
    attachSlider (stereoLinkSlider, ParameterIDs::stereoLink);
    attachButton (footer.bypassButton, ParameterIDs::bypass);
    attachSlider (thresholdSliders[0].slider, ParameterIDs::threshold);

    // The index ties slider, parameter and band group together; updateMeters() relies on the same
    // order.
    for (size_t group = 0; group < rangeSliders.size(); ++group)
        attachSlider (rangeSliders[group].slider, ParameterIDs::range ((int) group));

    attachButton (hfBiasButton, ParameterIDs::hfBias);

    highPassButton.setPath ("M0,1L1,0H2");
    lowPassButton.setPath ("M2,1L1,0H0");
    rangeLinker.setPath ("M 24,14 15,23 6,14 H 24 M 6,12 15,3 24,12 H 6");

    // The linker is dragged, not pressed: it draws no outline in any state.
    for (auto id : { vlib::MyColourIds::Button::outlineColourId, vlib::MyColourIds::Button::outlineOnColourId,
                     vlib::MyColourIds::Button::outlineDownColourId, vlib::MyColourIds::Button::outlineOverColourId })
        rangeLinker.setColour (id, juce::Colours::transparentBlack);

    thresholdLabel.setText ("Threshold", juce::dontSendNotification);
    stereoLinkLabel.setText ("St.link", juce::dontSendNotification);

    stereoLinkLabel.setJustificationType (juce::Justification::centredBottom);
    // The attachment puts the label above the slider, adds it to the slider's parent and lets it
    // follow the slider's position, so the label has no bounds in resized() and no
    // addAndMakeVisible() below.
    stereoLinkLabel.attachToComponent (&stereoLinkSlider, false);

    for (auto& label : frequencyLabels)
        label.setJustificationType (juce::Justification::centred);

    hfBiasButton.setButtonText ("HF BIAS");
    thresholdLabel.setJustificationType (juce::Justification::centred);

    for (auto* button : std::initializer_list<juce::Button*> { &highPassButton, &lowPassButton, &hfBiasButton })
        button->setClickingTogglesState (true);

    // The text box is 72 pixels wide, the width of a slider column, and 25 high. resized() takes
    // the same 25 pixels off the linker and right-hand columns, so the heights have to change
    // together.
    const auto setUpMeterSlider = [] (MeterSlider& meterSlider) {
        meterSlider.slider.setSliderStyle (juce::Slider::LinearVertical);
        meterSlider.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 25);
        meterSlider.updateMeterRanges();
    };

    setUpMeterSlider (thresholdSlider);
    thresholdSlider.meters[0].setColour (BarMeter::barColourId, thresholdMeterColour);
    thresholdSlider.meters[1].setColour (BarMeter::barColourId, thresholdMeterColour);
    // Darkens the colour set just above. Without that call, findColour() would return the default
    // bar colour and the two threshold bars would not match.
    thresholdSlider.meters[1].setColour (BarMeter::barColourId,
                                         thresholdSlider.meters[1].findColour (BarMeter::barColourId).darker (secondMeterDarkening));

    // Range bars grow from 0 dB: attenuation in the green-based colours, boost in the rose-based ones.
    for (auto& rangeSlider : rangeSliders)
    {
        setUpMeterSlider (rangeSlider);

        for (auto& meter : rangeSlider.meters)
        {
            meter.setSecondValue (0.0f);

            // Both colours are read before either is set, since this is a swap: after the first
            // setColour() the old bar colour could no longer be looked up.
            const auto bar = meter.findColour (BarMeter::barColourId);
            const auto below = meter.findColour (BarMeter::barBelowColourId);
            meter.setColour (BarMeter::barColourId, below);
            meter.setColour (BarMeter::barBelowColourId, bar);
        }

        // Comes after the swap, so the second meter gets darker shades of the colours it really
        // draws with.
        auto& second = rangeSlider.meters[1];
        for (auto id : { BarMeter::barColourId, BarMeter::barBelowColourId })
            second.setColour (id, second.findColour (id).darker (secondMeterDarkening));
    }

    // Installed first, so that setSliders fills the captions.
    frequencyConstrainer.onChange = [this] { updateFrequencyLabels(); };
    // One load supplies both limits, so the low and high values passed on belong together.
    const auto bandLimits = audioProcessor.bandLimits.load();
    frequencyConstrainer.setSliders (lowFreqSlider, highFreqSlider, (double) bandLimits.low, (double) bandLimits.high,
                                     (double) audioProcessor.frequencyRatio);

    // The number of pixels a drag takes to cross the whole range, far more than the box itself is
    // wide.
    stereoLinkSlider.setMouseDragSensitivity (400);

    rangeLinker.parameters.clear();
    // getParameter() returns null for an ID it does not know, so each entry of this list has to
    // name an existing parameter.
    for (auto* id : ParameterIDs::ranges)
        rangeLinker.parameters.push_back (audioProcessor.parameters.getParameter (id));
    // One drag value for each linked parameter, so this has to follow the loop that fills the
    // list.
    rangeLinker.dragValues.assign (rangeLinker.parameters.size(), 0.0);

    std::vector<vlib::SliderMarks::Mark> thresholdMarkList;
    for (auto value : { 0.0f, -20.0f, -40.0f, -60.0f, -80.0f, -100.0f, -140.0f })
        thresholdMarkList.push_back ({ value, markText (value), markColour });

    thresholdMarks.setMarks (&thresholdSlider.slider, std::move (thresholdMarkList), true,
                             juce::Justification::centredLeft, 11);

    std::vector<SixSlidersMarks::Mark> rangeMarkList;
    // The 0 dB line is more opaque than the others because the range bars start from it.
    for (auto value : { 6.0f, 0.0f, -6.0f, -12.0f, -18.0f, -24.0f })
        rangeMarkList.push_back ({ value, markText (value), value == 0.0f ? zeroMarkColour : markColour });

    // One slider serves as the reference for all of them, which works because resized() gives the
    // range sliders equal heights.
    rangeMarks.setMarks (&rangeSliders[0].slider, std::move (rangeMarkList));

    // The order is the z-order; the marks lie under the sliders that share their area.
    addAndMakeVisible (footer);
    addAndMakeVisible (lowFreqSlider);
    addAndMakeVisible (highFreqSlider);
    addAndMakeVisible (stereoLinkSlider);
    addAndMakeVisible (thresholdMarks);
    addAndMakeVisible (rangeLinker);
    addAndMakeVisible (rangeMarks);
    addAndMakeVisible (thresholdSlider);

    for (auto& rangeSlider : rangeSliders)
        addAndMakeVisible (rangeSlider);

    addAndMakeVisible (highPassButton);
    addAndMakeVisible (lowPassButton);
    addAndMakeVisible (hfBiasButton);
    addAndMakeVisible (thresholdLabel);

    for (auto& label : frequencyLabels)
        addAndMakeVisible (label);

    // Last, so the warning covers everything above the footer; it keeps its own visibility.
    addChildComponent (sampleRateSupport);

    // Fills the meters once here, so that the first painting does not wait for a timer tick.
    updateMeters();
    startTimer (33);

    setResizable (false, false);
    // setSize() calls resized() straight away, so the children and the marks' reference slider
    // have to be set up by now. The width is the sum of the columns, 72 + 36 + 432 + 36 = 576,
    // plus a 4 pixel margin on both sides.
    setSize (584, 340);

    // Change messages announce only later changes: take the current rate and channel counts now.
    sampleRateChanged (spec->sampleRate.load());
    numChannelsChanged (spec->totalNumInputChannels.load(), spec->totalNumOutputChannels.load(),
                        spec->mainBusNumInputChannels.load(), spec->mainBusNumOutputChannels.load());
}

CalmorAudioProcessorEditor::~CalmorAudioProcessorEditor() = default;

//==============================================================================
void CalmorAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (vlib::Palette::windowBackground);
}

void CalmorAudioProcessorEditor::resized()
{
    auto bounds = getLocalBounds();

    // Each removeFrom call cuts its strip off the rectangle, so the order of the calls is the
    // layout. With the footer gone, the rest is the area the sample rate warning covers.
    footer.setBounds (bounds.removeFromBottom (25));
    sampleRateSupport.setBounds (bounds);

    auto area = bounds.reduced (4);
    auto top = area.removeFromTop (25);

    // The widths repeat those of the columns below: 72 for the threshold and 36 for the linker,
    // then cells of 72 that put the low slider, the captions and the high slider above one range
    // slider each.
    thresholdLabel.setBounds (top.removeFromLeft (72));
    highPassButton.setBounds (top.removeFromLeft (36).withSizeKeepingCentre (30, 25));
    lowFreqSlider.setBounds (top.removeFromLeft (72).reduced (4, 0));

    for (auto& label : frequencyLabels)
        label.setBounds (top.removeFromLeft (72));

    highFreqSlider.setBounds (top.removeFromLeft (72).reduced (4, 0));
    lowPassButton.setBounds (top.removeFromLeft (36).withSizeKeepingCentre (30, 25));

    auto main = area;

    const auto thresholdColumn = main.removeFromLeft (72);
    thresholdSliders[0].setBounds (thresholdColumn);
    thresholdMarks.setBounds (thresholdColumn);

    // The linker is centred on the slider tracks, above the text boxes.
    auto linkerColumn = main.removeFromLeft (36);
    linkerColumn.removeFromBottom (25);
    rangeLinker.setBounds (linkerColumn.withSizeKeepingCentre (45, 45));

    const auto rangeColumns = main.removeFromLeft (432);
    rangeMarks.setBounds (rangeColumns);

    // A copy to cut up, as the marks need the whole area.
    auto columns = rangeColumns;
    for (auto& rangeSlider : rangeSliders)
        rangeSlider.setBounds (columns.removeFromLeft (72));

    // The marks follow the first range slider's track, final only now.
    rangeMarks.resized();

    // What remains is 36 pixels wide, so the 38 pixel button and the 40 pixel box reach 1 and 2
    // pixels past it on both sides. The button is centred on the full height before the lower half
    // is cut off for the box.
    auto right = main;
    right.removeFromBottom (25);
    hfBiasButton.setBounds (right.withSizeKeepingCentre (38, 35));
    stereoLinkSlider.setBounds (right.removeFromBottom (right.getHeight() / 2).withSizeKeepingCentre (40, 25));
}

//==============================================================================
void CalmorAudioProcessorEditor::numChannelsChanged (int totalNumInputChannels, int, int, int)
{
    // The link joins two channels; the caption follows the box through its attachment.
    const auto twoInputs = totalNumInputChannels == 2;
    stereoLinkSlider.setVisible (twoInputs);
    stereoLinkLabel.setVisible (twoInputs);
}

void CalmorAudioProcessorEditor::timerCallback()
{
    updateMeters();
}

// Runs once from the constructor and then on each timer tick, so the slew of the meters is counted
// in calls, not in measured time.
void CalmorAudioProcessorEditor::updateMeters()
{
    // Under bypass the meters go to rest without a slew: threshold bars to the bottom of their
    // scale, range bars to 0. The early return leaves the processor's band values unread.
    if (footer.bypassButton.getToggleState())
    {
        for (auto& meterSlider : thresholdSliders)
        {
            for (auto& meter : meterSlider.meters)
                meter.setValue ((float) meterSlider.slider.getMinimum());

            meterSlider.repaint();
        }

        for (auto& rangeSlider : rangeSliders)
        {
            for (auto& meter : rangeSlider.meters)
                meter.setValue (0.0f);

            rangeSlider.repaint();
        }

        return;
    }

    // Read once per tick, so that all sliders show the same set of values.
    const auto [levels, gains] = audioProcessor.getBandMeters();

    // The bars rise at once and fall with the slew.
    const auto [lowest, highest] = std::minmax_element (levels.begin(), levels.end());
    auto& threshold = thresholdSliders[0];
    // The first meter shows the quietest band and the second, darker one the loudest.
    moveMeter (threshold.meters[0], toDecibels (*lowest), true);
    threshold.repaint();
    moveMeter (threshold.meters[1], toDecibels (*highest), true);
    threshold.repaint();

    // Bars grow away from 0 with the slew and shrink towards it at once, for either sign.
    static_assert (std::tuple_size_v<decltype (rangeSliders)> == rangeBandGroups.size());

    for (size_t slider = 0; slider < rangeSliders.size(); ++slider)
    {
        const auto& group = rangeBandGroups[slider];
        // A group with firstBand 2 and count 3 covers gains 2, 3 and 4. The count must not be 0,
        // because the iterators found here are dereferenced.
        const auto first = gains.begin() + group.firstBand;
        const auto [smallest, largest] = std::minmax_element (first, first + group.count);
        const auto smallestChange = toRangeUnits (*smallest);
        const auto largestChange = toRangeUnits (*largest);

        auto& rangeSlider = rangeSliders[slider];

        // The slider's setting picks the branch, not the gains, and a Range of 0 takes the second
        // one. For a negative Range, rising means shrinking towards 0: a bar goes from -12 to -3
        // at once, but from -3 towards -12 it first reaches about -7.7.
        if (rangeSlider.slider.getValue() < 0.0)
        {
            moveMeter (rangeSlider.meters[0], largestChange, true);
            rangeSlider.repaint();
            moveMeter (rangeSlider.meters[1], smallestChange, true);
            rangeSlider.repaint();
        }
        else
        {
            // The roles are exchanged for boost, so the first meter again shows the band nearest
            // to 0 and the second the one farthest from it. Falling is now the fast direction: 6
            // to 2 takes one tick, while 2 towards 6 first reaches about 4.1.
            moveMeter (rangeSlider.meters[0], smallestChange, false);
            rangeSlider.repaint();
            moveMeter (rangeSlider.meters[1], largestChange, false);
            rangeSlider.repaint();
        }
    }
}

void CalmorAudioProcessorEditor::updateFrequencyLabels()
{
    // Caption k shows lo (hi / lo)^((k + 1) / 5): the centres of bands 3, 6, 9 and 12.
    const auto lo = (float) lowFreqSlider.getValue();
    const auto hi = (float) highFreqSlider.getValue();
    const auto ratio = hi * vlib::reciprocalEstimate (lo);
    // With sliders at 100 and 3200 Hz the ratio is 32, its log2 is 5 and the step is 2, so the
    // captions read about 200, 400, 800 and 1600 Hz. Both frequencies have to be above 0 for the
    // logarithm to exist.
    const auto step = vlib::fastPow2 (captionExponent * vlib::fastLog2 (ratio));

    auto frequency = lo;
    for (auto& label : frequencyLabels)
    {
        frequency *= step;
        label.setText (vlib::formatFrequency (frequency, 1, false), juce::dontSendNotification);
    }
}

void CalmorAudioProcessorEditor::setupAccessibility()
{
    // The controls carry their parameter names; captions and the linker add nothing.
    for (auto* component : std::initializer_list<juce::Component*> { &thresholdLabel, &stereoLinkLabel, &rangeLinker })
        component->setAccessible (false);

    for (auto& label : frequencyLabels)
        label.setAccessible (false);

    // This only marks the buttons as having an on and an off state; the constructor makes a click
    // change it.
    for (auto* button : std::initializer_list<juce::Button*> { &highPassButton, &lowPassButton, &hfBiasButton })
        button->setToggleable (true);

    // Starts at 1 because JUCE takes 0 as no explicit order. The counter runs on through the loops
    // below, so focus goes from the threshold to the ranges and then to the remaining controls.
    int order = 1;

    for (auto& meterSlider : thresholdSliders)
        meterSlider.setExplicitFocusOrder (order++);

    for (auto& rangeSlider : rangeSliders)
        rangeSlider.setExplicitFocusOrder (order++);

    for (auto* component : std::initializer_list<juce::Component*> { &lowFreqSlider, &highFreqSlider, &highPassButton,
                                                                     &lowPassButton, &stereoLinkSlider, &hfBiasButton,
                                                                     &footer.bypassButton })
        component->setExplicitFocusOrder (order++);
}
