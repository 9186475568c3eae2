#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace host
{

/** One instance of a VST3 plug-in driven through the VST3 interfaces alone, as a host that is
    not built on the framework drives it: the bundle's module is loaded, its component and
    controller are made and connected, and the controller gets a component handler of this
    host's that counts the edits the plug-in reports. A block may have any buses and channel
    counts, as a careless host hands them over.
*/
class DirectPlugin
{
public:
    /** Loads the bundle's audio effect; nullptr and a reason when that fails. */
    static std::unique_ptr<DirectPlugin> load (const juce::File& bundle, juce::String& error);

    ~DirectPlugin();

    /** What the plug-in has told the host of as edits: the component handler's calls, and
        the parameter changes the component hands back from its blocks.
    */
    struct Edits
    {
        int begun = 0, performed = 0, ended = 0, fromBlocks = 0;

        int total() const noexcept { return begun + performed + ended + fromBlocks; }
    };

    Edits getEdits() const;

    /** The VST3 id of the parameter the controller lists under this title. */
    std::optional<juce::uint32> findParameter (const juce::String& title) const;

    /** The controller's side of a parameter, as a host's generic view reads and sets it. */
    double getParamNormalized (juce::uint32 id) const;
    void setParamNormalized (juce::uint32 id, double value);
    juce::String getParamText (juce::uint32 id, double value) const;

    /** The bytes the component writes into a project. */
    juce::MemoryBlock getState() const;

    /** Hands bytes to the component and then to the controller, as a host opening a project
        does.
    */
    bool setState (const juce::MemoryBlock& state);

    /** Asks the component for these speaker arrangements (the VST3 bit sets), one per bus;
        true when it answers that it took them.
    */
    bool setBusArrangements (const std::vector<juce::uint64>& inputs, const std::vector<juce::uint64>& outputs);

    /** Sets up processing for the given rate and maximum block size and activates the
        component with its buses as they are.
    */
    bool prepare (double sampleRate, int maximumBlockSize);

    struct Change
    {
        juce::uint32 id;
        double value;
    };

    /** Runs one block of numSamples, one buffer per bus whatever its channel count; the
        changes reach the component with the block, and playing marks the transport running.
    */
    bool process (std::vector<juce::AudioBuffer<float>>& inputs, std::vector<juce::AudioBuffer<float>>& outputs,
                  int numSamples, const std::vector<Change>& changes = {}, bool playing = false);

private:
    struct Impl;

    DirectPlugin();

    std::unique_ptr<Impl> impl;
};

} // namespace host
