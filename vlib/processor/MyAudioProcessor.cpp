#include "vlib/processor/MyAudioProcessor.h"

#include "vlib/processor/StateReader.h"

#include <vector>

namespace vlib
{

MyAudioProcessor::MyAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                                    const juce::AudioProcessor::BusesProperties& buses)
    : juce::AudioProcessor (buses),
      parameters (*this, &undoManager, "Parameters", std::move (layout))
{
}

MyAudioProcessor::~MyAudioProcessor() = default;

const juce::String MyAudioProcessor::getName() const
{
    return "Calmor Primo";
}

void MyAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A NaN on either side compares unequal but must not count as a change.
    const auto previousRate = processorSpec.sampleRate.load();
    if (sampleRate != previousRate && ! std::isnan (sampleRate) && ! std::isnan (previousRate))
    {
        processorSpec.sampleRate = sampleRate;
        processorSpec.sampleRateBroadcaster.sendChangeMessage();
    }

    const auto busChannels = [this] (bool isInput) {
        auto* bus = getBus (isInput, 0);
        return bus != nullptr ? bus->getNumberOfChannels() : 0;
    };

    const auto updateCount = [this] (RelaxedAtomic<int>& field, int newValue) {
        if (field.load() != newValue)
        {
            field = newValue;
            processorSpec.numChannelsBroadcaster.sendChangeMessage();
        }
    };

    updateCount (processorSpec.totalNumInputChannels, getTotalNumInputChannels());
    updateCount (processorSpec.totalNumOutputChannels, getTotalNumOutputChannels());
    updateCount (processorSpec.mainBusNumInputChannels, busChannels (true));
    updateCount (processorSpec.mainBusNumOutputChannels, busChannels (false));

    prepareAudio (sampleRate, maximumExpectedSamplesPerBlock);
}

void MyAudioProcessor::releaseResources() {}

template <typename Sample>
void MyAudioProcessor::processWithBase (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    for (auto channel = getTotalNumInputChannels(); channel < numOutputs; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    processAudio (buffer, midi);
}

template <typename Sample>
void MyAudioProcessor::processBypassedWithBase (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi)
{
    // The product's own crossfade produces the bypassed output.
    const auto* bypass = parameters.getRawParameterValue (bypassParameterID);
    if (bypass != nullptr && ! juce::approximatelyEqual (bypass->load(), 0.0f))
        processBlock (buffer, midi);
}

void MyAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processWithBase (buffer, midi);
}

void MyAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processWithBase (buffer, midi);
}

void MyAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBypassedWithBase (buffer, midi);
}

void MyAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processBypassedWithBase (buffer, midi);
}

void MyAudioProcessor::processAudio (juce::AudioBuffer<double>&, juce::MidiBuffer&) {}

// clang-format off
double MyAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool MyAudioProcessor::acceptsMidi() const            { return false; }
bool MyAudioProcessor::producesMidi() const           { return false; }
bool MyAudioProcessor::isMidiEffect() const           { return false; }

juce::AudioProcessorParameter* MyAudioProcessor::getBypassParameter() const
{
    return parameters.getParameter (bypassParameterID);
}

int MyAudioProcessor::getNumPrograms()                              { return 1; }
int MyAudioProcessor::getCurrentProgram()                           { return 0; }
void MyAudioProcessor::setCurrentProgram (int)                      {}
const juce::String MyAudioProcessor::getProgramName (int)           { return "Dummy Factory Preset"; }
void MyAudioProcessor::changeProgramName (int, const juce::String&) {}
// clang-format on

juce::ValueTree MyAudioProcessor::copyStateForSaving()
{
    // Hosts ask for the state from any thread: the copy is taken under the lock that a
    // restore and an added child take too, so it never walks a tree that changes shape.
    juce::ValueTree state;
    {
        const juce::ScopedLock lock (stateLock);
        state = parameters.copyState();
    }

    addToSavedState (state);
    return state;
}

void MyAudioProcessor::addToSavedState (juce::ValueTree&) {}

juce::ValueTree MyAudioProcessor::getOrAddStateChild (const juce::Identifier& type)
{
    const juce::ScopedLock lock (stateLock);
    auto state = parameters.state;

    if (! state.isValid())
        return {};

    auto child = state.getChildWithName (type);
    if (! child.isValid())
    {
        // Creating it is not something the user could undo.
        child = juce::ValueTree (type);
        state.appendChild (child, nullptr);
    }

    return child;
}

void MyAudioProcessor::replaceLiveState (const juce::ValueTree& state)
{
    const juce::ScopedLock lock (stateLock);
    parameters.replaceState (state);
}

juce::ValueTree MyAudioProcessor::largestSaveOf (const juce::ValueTree& state)
{
    // Once the tree is live, the framework keeps each parameter's value, a double, in the
    // last direct child whose "id" names it, adding a "PARAM" child for one that none names;
    // an editor adds its child, and a save the product's own properties.
    auto largest = state.createCopy();
    const juce::var anyValue (0.0);

    const auto streamSize = [] (const juce::var& value) {
        juce::MemoryOutputStream stream;
        value.writeToStream (stream);
        return stream.getDataSize();
    };

    std::vector<bool> named ((size_t) getParameters().size());

    for (auto child : largest)
    {
        if (auto* parameter = parameters.getParameter (child.getProperty ("id").toString()))
        {
            named[(size_t) parameter->getParameterIndex()] = true;

            // A value that takes more bytes than a double stays until the parameter moves.
            if (! child.hasProperty ("value") || streamSize (child.getProperty ("value")) < streamSize (anyValue))
                child.setProperty ("value", anyValue, nullptr);
        }
    }

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! named[(size_t) ranged->getParameterIndex()] && parameters.getParameter (ranged->getParameterID()) == ranged)
                largest.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->getParameterID() }, { "value", anyValue } }), nullptr);

    if (! largest.getChildWithName (editorStateType).isValid())
        largest.appendChild (juce::ValueTree (editorStateType), nullptr);

    addToSavedState (largest);
    return largest;
}

juce::ValueTree MyAudioProcessor::readState (const void* data, int sizeInBytes)
{
    auto state = StateReader::read (data, sizeInBytes);
    if (! state.isValid())
        return {};

    // The framework binds a parameter to any direct child whose "id" names it, whatever
    // the child's type, and reads its "value" as a number (text included). One that is
    // not a finite number would reach the audio as such; without it the parameter takes
    // its default. Finite values outside the range the framework brings into it.
    for (auto child : state)
        if (child.hasProperty ("id") && child.hasProperty ("value")
            && ! std::isfinite ((double) child.getProperty ("value")))
            child.removeProperty ("value", nullptr);

    // A state that could grow past the reader's bounds once live would be saved as one
    // the next load refuses, and the project would reopen at the defaults.
    if (! StateReader::canRead (largestSaveOf (state)))
        return {};

    return state;
}

void MyAudioProcessor::writeState (const juce::ValueTree& state, juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
}

void MyAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeState (copyStateForSaving(), destData);
}

void MyAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto state = readState (data, sizeInBytes); state.isValid())
        replaceLiveState (state);
}

void MyAudioProcessor::listenToParameters (const juce::StringArray& parameterIDs)
{
    listenedParameterIDs = parameterIDs;

    // An unknown ID is passed over, and a parameter never holds the same listener twice.
    for (const auto& id : listenedParameterIDs)
        parameters.addParameterListener (id, this);

    for (const auto& id : listenedParameterIDs)
        if (auto* value = parameters.getRawParameterValue (id))
            parameterChanged (id, value->load());
}

} // namespace vlib
