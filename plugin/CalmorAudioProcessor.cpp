/*
 * Keeps a low and a high band limit a factor of ten apart and carries them through saved state.
 * parameterChanged hands a new frequency to the setter for that limit, and each setter moves only
 * its own limit, judged against the current value of the other. Saving adds both limits to a
 * copied state tree; loading checks them, passes them through the same setters and then replaces
 * the parameter state.
 */
#include "plugin/CalmorAudioProcessor.h"

CalmorAudioProcessor::CalmorAudioProcessor()
    : vlib::MyAudioProcessor (createParameterLayout(),
                              BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                               .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // A frequency parameter must be in this list for its changes to reach parameterChanged and
    // move a band limit.
    listenToParameters ({ "T", "R1", "R2", "R3", "R4", "R5", "R6", "LOWFREQ", "HIGHFREQ",
                          "HPENABLE", "LPENABLE", "STLINK", "HFBIAS", "BYPASS" });
}

CalmorAudioProcessor::~CalmorAudioProcessor() = default;

//==============================================================================
juce::AudioProcessorEditor* CalmorAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool CalmorAudioProcessor::hasEditor() const
{
    return true;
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
    return juce::String ("Calmor PrimoPageTable.xml").removeCharacters (" ");
}

//==============================================================================
void CalmorAudioProcessor::setLowFrequencyLimit (float frequency)
{
    // With the high limit at 16000 the low one can reach 1600, so a request for 2000 gives 1600.
    actualLowFreq = juce::jmin (frequency, actualHighFreq * inverseFrequencyRatio);
}

void CalmorAudioProcessor::setHighFrequencyLimit (float frequency)
{
    // With the low limit at 1000 a request for 8000 gives 10000; the low limit is not pulled down
    // to make room.
    actualHighFreq = juce::jmax (frequency, actualLowFreq * frequencyRatio);
}

void CalmorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The pair goes into the copy, not the live tree: hosts save from any thread.
    auto state = copyStateForSaving();
    state.setProperty ("actualLowFreq", (double) actualLowFreq.load(), nullptr);
    state.setProperty ("actualHighFreq", (double) actualHighFreq.load(), nullptr);
    writeState (state, destData);
}

void CalmorAudioProcessor::restoreBandLimits (const juce::ValueTree& state)
{
    // A stored limit that is not a finite number counts as absent; one outside the
    // parameter range is brought into it, so the pair stays one the filters can run.
    const auto storedLimit = [&state] (const char* name, double absent)
    {
        const auto value = state.getProperty (name, absent);
        // Only numeric types are converted; text or any other type falls back to the absent value.
        const auto number = value.isDouble() || value.isInt() || value.isInt64() || value.isBool()
                                ? (double) value
                                : absent;
        // This check has to come before the clamp, because NaN fails every comparison and would
        // pass through jlimit unchanged. Clamping as double also keeps a huge value from
        // overflowing in the cast to float.
        const auto finite = std::isfinite (number) ? number : absent;
        return (float) juce::jlimit ((double) minimumFrequency, (double) maximumFrequency, finite);
    };

    setLowFrequencyLimit (storedLimit ("actualLowFreq", 25.0));
    setHighFrequencyLimit (storedLimit ("actualHighFreq", 16000.0));
}

void CalmorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto state = readState (data, sizeInBytes);
    // Data that cannot be read as a state leaves the current limits and parameters as they were.
    if (! state.isValid())
        return;

    restoreBandLimits (state);
    parameters.replaceState (state);
}

//==============================================================================
void CalmorAudioProcessor::prepareAudio (double, int)
{
}

void CalmorAudioProcessor::processAudio (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
}

void CalmorAudioProcessor::reset()
{
}

void CalmorAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // The other parameters listened to match neither branch and leave the limits alone.
    if (parameterID == "LOWFREQ")
        setLowFrequencyLimit (newValue);
    else if (parameterID == "HIGHFREQ")
        setHighFrequencyLimit (newValue);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's plug-in wrapper calls this factory for each instance and takes ownership of the
    // result.
    return new CalmorAudioProcessor();
}
