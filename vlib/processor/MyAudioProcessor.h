#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "vlib/processor/ProcessorSpec.h"

namespace vlib
{

/** The base of every processor of the library.

    Answers what is the same for all products (programs, MIDI, tail, state), records the
    sample rate and channel counts in its ProcessorSpec and hands the audio to the
    product's prepareAudio and processAudio hooks.
*/
class MyAudioProcessor : public juce::AudioProcessor,
                         public juce::AudioProcessorValueTreeState::Listener
{
public:
    MyAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                      const juce::AudioProcessor::BusesProperties& buses);
    ~MyAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    /** The ID of the switch every product's layout has, the host's bypass. */
    static constexpr const char* bypassParameterID = "BYPASS";

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    virtual void prepareAudio (double sampleRate, int maximumExpectedSamplesPerBlock) = 0;
    virtual void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;
    virtual void processAudio (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi);

    /** Registers this processor on the given parameters and passes each one's current
        value through parameterChanged, so the product's members start from them.
        Call once, at the end of the product's constructor.
    */
    void listenToParameters (const juce::StringArray& parameterIDs);

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;
    ProcessorSpec processorSpec;
    juce::StringArray listenedParameterIDs;

    /** The first child of the live state with this type, appended after the others when
        there is none; an invalid tree while the state is invalid. Hosts save from any
        thread, so the child is added under the lock that a save's copy takes.
    */
    juce::ValueTree getOrAddStateChild (const juce::Identifier& type);

    /** Held while the live tree changes shape and while a save copies it. A restore, on
        whatever thread the host restores from, re-binds an open editor's child inside it,
        and a save and a restore both use the undo manager: so an editor binds and releases
        its child, and uses the undo manager, under it too.
    */
    const juce::CriticalSection& getStateLock() const noexcept { return stateLock; }

    /** The type of the child that an editor keeps in the state. */
    static constexpr const char* editorStateType = "EditorState";

protected:
    /** The state tree as the host will see it: the live tree, copied under the lock that
        a restore and an added child take, with what the product adds to a save.
    */
    juce::ValueTree copyStateForSaving();

    /** What a save writes besides the live tree: the product's own root properties. */
    virtual void addToSavedState (juce::ValueTree& state);

    /** Reads a state stream; an invalid tree when the bytes do not decode, or when a save
        made once the state is live could not be read back.
    */
    juce::ValueTree readState (const void* data, int sizeInBytes);

    static void writeState (const juce::ValueTree& state, juce::MemoryBlock& destData);

    /** Makes the tree the live state, under the lock that a save's copy takes. */
    void replaceLiveState (const juce::ValueTree& state);

private:
    template <typename Sample>
    void processWithBase (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi);

    template <typename Sample>
    void processBypassedWithBase (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi);

    /** The largest tree a save can write once this state is live. */
    juce::ValueTree largestSaveOf (const juce::ValueTree& state);

    // Held while the live tree changes shape and while a save copies it.
    juce::CriticalSection stateLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyAudioProcessor)
};

} // namespace vlib
