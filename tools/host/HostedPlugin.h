#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace host
{

/** One instance of a VST3 plug-in, loaded from its bundle the way a host loads it. */
class HostedPlugin
{
public:
    /** Loads the first plug-in of the bundle; nullptr and a reason when that fails. */
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, juce::String& error);

    ~HostedPlugin();

    juce::AudioPluginInstance& getInstance() noexcept { return *instance; }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    /** The programs of the plug-in's program lists, read through the VST3 unit interface
        (the framework's host lists programs only when there are several).
    */
    juce::StringArray getUnitProgramNames() const;

    /** Sets the bus layout and prepares for playing. */
    bool prepare (double sampleRate, int maximumBlockSize, int numInputs = 2, int numOutputs = 2);

    /** Processes a buffer in blocks of at most the prepared size. */
    void process (juce::AudioBuffer<float>& buffer);

    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& state);

    /** A parameter by its name as the host lists it; nullptr when there is none. */
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

    /** Sets a parameter from its plain text, as a host's generic view would. */
    bool setParameterText (const juce::String& name, const juce::String& text);

private:
    HostedPlugin() = default;

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    int preparedBlockSize = 0;
    juce::MidiBuffer midi;
};

} // namespace host
