/*
 * Drives the processor as a host would and writes its meter record directly, so that a test can
 * set parameters, channel layout and meter values around the moment it opens the editor.
 */
#include "tests/editor/EditorTestSupport.h"

namespace editor_testing
{

CalmorAudioProcessorEditor& EditorTest::openEditor()
{
    // The new editor is constructed before one still held is destroyed; call editor.reset() first
    // where two must not exist together.
    editor = std::make_unique<CalmorAudioProcessorEditor> (processor);
    return *editor;
}

void EditorTest::setParameter (const char* parameterID, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (parameterID);
    ASSERT_NE (parameter, nullptr) << parameterID;
    // The host call takes a normalised value, so the parameter's own range converts the plain one
    // first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float EditorTest::getParameter (const char* parameterID) const
{
    return processor.parameters.getRawParameterValue (parameterID)->load();
}

void EditorTest::prepare (int numChannels, double sampleRate)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numChannels));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numChannels));
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (sampleRate, 512);
}

void EditorTest::setBandLevels (float level)
{
    for (auto& bandLevel : processor.core.bandLevels)
        bandLevel = level;
}

void EditorTest::setBandGain (int band, float gain)
{
    // Lane 2k holds band k, lane 2k + 1 band k + 8.
    const auto lane = band < 8 ? 2 * band : 2 * (band - 8) + 1;
    processor.core.bandMinGains[lane] = gain;
}

} // namespace editor_testing
