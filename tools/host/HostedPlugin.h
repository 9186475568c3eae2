#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Steinberg::Vst
{
class IComponent;
}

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

    /** Hands the whole buffer over in one block, whatever the prepared size, as a host that
        breaks its announced maximum does.
    */
    void processAsOneBlock (juce::AudioBuffer<float>& buffer);

    /** The host's own state of the instance, which holds the component's state and the
        controller's.
    */
    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& state);

    /** The bytes the plug-in's component writes into a project. */
    juce::MemoryBlock saveComponentState();

    /** Hands bytes to the component's setState and then the controller's setComponentState,
        as a host does when it opens a project.
    */
    void restoreComponentState (const juce::MemoryBlock& componentState);

    /** A parameter by its name as the host lists it; nullptr when there is none. */
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

    /** Sets a parameter from its plain text, as a host's generic view would. */
    bool setParameterText (const juce::String& name, const juce::String& text);

private:
    HostedPlugin() = default;

    Steinberg::Vst::IComponent* getComponent() const;
    void processInBlocksOf (int blockSize, juce::AudioBuffer<float>& buffer);

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    int preparedBlockSize = 0;
    juce::MidiBuffer midi;
};

} // namespace host
