/*
 * Loads a VST3 plug-in and drives it through the framework's host classes, going down to the
 * plug-in's own component where those do not reach. A caller gets an object from load, may set
 * parameters, and must have prepare succeed before process, which cuts a buffer into blocks of the
 * prepared size and works in place. State travels either as the host's own block or as the
 * component's bare bytes, which are wrapped into a host block to be restored.
 */
#include "tools/host/HostedPlugin.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/common/memorystream.h>

namespace host
{

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, juce::String& error)
{
    // The constructor is private, which std::make_unique could not get past.
    std::unique_ptr<HostedPlugin> plugin (new HostedPlugin());

    juce::OwnedArray<juce::PluginDescription> found;
    plugin->format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    // Copied, because the list owns its descriptions and ends with this function.
    plugin->description = *found.getFirst();
    // The rate and block size are only starting values; prepare sets the real ones. On failure the
    // framework puts the reason in error.
    plugin->instance = plugin->format.createInstanceFromDescription (plugin->description, 48000.0, 512, error);

    if (plugin->instance == nullptr)
        return nullptr;

    return plugin;
}

HostedPlugin::~HostedPlugin()
{
    // The instance is null when load gave up early, since the half-built object is destroyed here
    // as well.
    if (instance != nullptr)
        instance->releaseResources();
}

Steinberg::Vst::IComponent* HostedPlugin::getComponent() const
{
    // The instance calls back with its VST3 client during getExtensions, so the pointer is set
    // when that returns, or stays null if no such call comes. It is borrowed: no reference is
    // added, and callers must not release it.
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };

    ComponentFinder finder;
    instance->getExtensions (finder);
    return finder.component;
}

juce::StringArray HostedPlugin::getUnitProgramNames() const
{
    juce::StringArray names;

    auto* component = getComponent();
    if (component == nullptr)
        return names;

    Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
    // A successful query adds a reference, which the release() after the loops gives back; a
    // return added in between would have to do the same.
    if (component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &unitInfo) != Steinberg::kResultOk
        || unitInfo == nullptr)
        return names;

    for (Steinberg::int32 list = 0; list < unitInfo->getProgramListCount(); ++list)
    {
        Steinberg::Vst::ProgramListInfo info {};
        // A list that cannot be described is passed over, and the others are still read.
        if (unitInfo->getProgramListInfo (list, info) != Steinberg::kResultOk)
            continue;

        for (Steinberg::int32 program = 0; program < info.programCount; ++program)
        {
            Steinberg::Vst::String128 name {};
            // VST3 names are UTF-16, so the cast only changes the character type to the
            // framework's.
            if (unitInfo->getProgramName (info.id, program, name) == Steinberg::kResultOk)
                names.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
        }
    }

    unitInfo->release();
    return names;
}

bool HostedPlugin::prepare (double sampleRate, int maximumBlockSize, int numInputs, int numOutputs)
{
    // The bus layout may only change while the instance is not prepared, so a second prepare
    // starts from released resources.
    instance->releaseResources();

    // Only the first bus each way gets the wanted channels, 1 giving mono and 2 stereo; further
    // buses keep their layout. If the plug-in refuses, the instance stays released and is not
    // ready to play.
    auto layout = instance->getBusesLayout();
    if (layout.inputBuses.size() > 0)
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (numInputs);
    if (layout.outputBuses.size() > 0)
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (numOutputs);

    if (! instance->setBusesLayout (layout))
        return false;

    instance->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    instance->prepareToPlay (sampleRate, maximumBlockSize);
    preparedBlockSize = maximumBlockSize;
    return true;
}

void HostedPlugin::process (juce::AudioBuffer<float>& buffer)
{
    // Before a successful prepare the size is 0, and the block loop would never advance.
    jassert (preparedBlockSize > 0);
    processInBlocksOf (preparedBlockSize, buffer);
}

void HostedPlugin::processAsOneBlock (juce::AudioBuffer<float>& buffer)
{
    processInBlocksOf (juce::jmax (1, buffer.getNumSamples()), buffer);
}

void HostedPlugin::processInBlocksOf (int blockSize, juce::AudioBuffer<float>& buffer)
{
    const auto channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    jassert (buffer.getNumChannels() >= channels);

    // The last block takes what is left: 1200 samples in blocks of 512 run as 512, 512 and 176.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        // Refers to the buffer's own memory from start on, so the plug-in's output replaces the
        // input without copying.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, start, length);
        // A plug-in may leave events of its own in here, which must not become input to the next
        // block.
        midi.clear();
        instance->processBlock (block, midi);
    }
}

juce::MemoryBlock HostedPlugin::saveState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void HostedPlugin::restoreState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

juce::MemoryBlock HostedPlugin::saveComponentState()
{
    auto* component = getComponent();
    Steinberg::MemoryStream stream;

    if (component == nullptr || component->getState (&stream) != Steinberg::kResultOk)
        return {};

    return { stream.getData(), (size_t) stream.getSize() };
}

void HostedPlugin::restoreComponentState (const juce::MemoryBlock& componentState)
{
    // The framework's host restores its own state by handing the component's part, kept as
    // base64 text, to the component's setState and then to the controller.
    juce::XmlElement xml ("VST3PluginState");
    // toBase64Encoding writes the framework's own variant, with the size in front, so only its
    // matching decoder reads it.
    xml.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock hostState;
    // Adds the binary header by which the framework recognises XML inside a state block.
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    restoreState (hostState);
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& name) const
{
    // The match is exact, case included, and the first of several equal names wins.
    for (auto* parameter : instance->getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

bool HostedPlugin::setParameterText (const juce::String& name, const juce::String& text)
{
    auto* parameter = findParameter (name);
    if (parameter == nullptr)
        return false;

    // The plug-in itself turns the text into the normalised value from 0 to 1, so the spelling it
    // displays is the one to pass.
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
    return true;
}

} // namespace host
