/*
 * Loads a VST3 module, makes its component and controller, and passes state, parameters and audio
 * blocks to them through the VST3 interfaces. Impl::open builds everything step by step and may
 * stop at any step; ~Impl takes down whatever exists in the reverse direction, so a failed load
 * needs no cleanup of its own. After load, prepare must succeed before process runs. Edits reach
 * the host by two ways, calls to the component handler and parameter changes returned from blocks,
 * and getEdits brings both together.
 */
#include "tools/host/DirectPlugin.h"

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <atomic>

namespace host
{

namespace
{

using namespace Steinberg;

// The objects of this host outlive every use the plug-in makes of them, so they count no
// references.
template <typename Interface>
struct HostObject : Interface
{
    // Answers for the one interface it implements and for FUnknown. For anything else the pointer
    // is cleared as well, so a caller that ignores the result does not go on with a stale one.
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wanted, Interface::iid) || FUnknownPrivate::iidEqual (wanted, FUnknown::iid))
        {
            *obj = static_cast<Interface*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    // Never deletes, which is what lets these objects be plain members or sit on the stack of
    // process().
    uint32 PLUGIN_API release() override { return 1; }
};

// The plug-in may report an edit from any of its threads.
struct ComponentHandler : HostObject<Vst::IComponentHandler>
{
    // The handler counts calls and drops the id and value, so an edit reported here is not carried
    // over to the component.
    tresult PLUGIN_API beginEdit (Vst::ParamID) override
    {
        ++begun;
        return kResultOk;
    }

    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override
    {
        ++performed;
        return kResultOk;
    }

    tresult PLUGIN_API endEdit (Vst::ParamID) override
    {
        ++ended;
        return kResultOk;
    }

    // Accepted but neither acted on nor counted as an edit.
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

    // Each counter is atomic by itself, but the three are not read as one: a total taken while the
    // plug-in is reporting may catch a gesture halfway.
    std::atomic<int> begun { 0 }, performed { 0 }, ended { 0 };
};

struct ParameterQueue : HostObject<Vst::IParamValueQueue>
{
    explicit ParameterQueue (Vst::ParamID idIn) : id (idIn) {}

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        // An index out of range leaves both output arguments untouched.
        if (index < 0 || index >= getPointCount())
            return kResultFalse;

        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        // Taken before the append, so it is the new point's own position: 0 for the first. Points
        // stay in order of arrival and are not sorted by offset.
        index = getPointCount();
        points.emplace_back (sampleOffset, value);
        return kResultTrue;
    }

    const Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

struct ParameterChanges : HostObject<Vst::IParameterChanges>
{
    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[(size_t) index].get() : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        // One queue per parameter: a second request for the same id gets the existing queue, so
        // its points collect in one place.
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->id == id)
            {
                index = (int32) i;
                return queues[i].get();
            }

        index = getParameterCount();
        queues.push_back (std::make_unique<ParameterQueue> (id));
        return queues.back().get();
    }

    // Counts points, not parameters: one queue with two points and another with one give 3.
    int totalPoints() const
    {
        int total = 0;
        for (const auto& queue : queues)
            total += queue->getPointCount();
        return total;
    }

    // Held by pointer so that a queue keeps its address when the vector grows, since the plug-in
    // may still hold one handed out earlier.
    std::vector<std::unique_ptr<ParameterQueue>> queues;
};

// Reads up to the terminating zero, so the array must contain one. Callers here start from a
// zeroed array.
juce::String fromString128 (const Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

} // namespace

struct DirectPlugin::Impl
{
    // Also runs after an open() that stopped partway, hence the null checks. Audio stops first,
    // then the component is deactivated, the two parts are disconnected and the extra interfaces
    // are released, and only then are the parts terminated.
    ~Impl()
    {
        if (processor != nullptr)
            processor->setProcessing (false);

        if (component != nullptr)
            component->setActive (false);

        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }

        componentConnection = nullptr;
        controllerConnection = nullptr;
        processor = nullptr;

        if (controller != nullptr)
        {
            // The handler is a member of this object, so the controller must let go of it before
            // it is destroyed.
            controller->setComponentHandler (nullptr);
            controller->terminate();
        }

        if (component != nullptr)
            component->terminate();

        // Released by hand because the members' own destructors run after this body, when the
        // library is already closed. Releasing then would call code that is no longer loaded.
        controller = nullptr;
        component = nullptr;
        factory = nullptr;

        // Pairs with a successful ModuleEntry; a module without an entry, or whose entry failed,
        // gets no exit call.
        if (entered)
            if (auto* exit = (bool (*)()) library.getFunction ("ModuleExit"))
                exit();

        library.close();
    }

    bool open (const juce::File& bundle, juce::String& error)
    {
        // Searches all folders below Contents, so the module is found whatever its architecture
        // folder is called. If there are several, the first one found is taken.
        const auto modules = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");

        if (modules.isEmpty() || ! library.open (modules.getFirst().getFullPathName()))
        {
            error = "no module to load in " + bundle.getFullPathName();
            return false;
        }

        // The entry is optional here: a module that does not export it is used without one, and
        // entered stays false.
        if (auto* entry = (bool (*) (void*)) library.getFunction ("ModuleEntry"))
        {
            if (! entry (library.getNativeHandle()))
            {
                error = "the module's entry failed";
                return false;
            }

            entered = true;
        }

        auto* getFactory = (IPluginFactory * (PLUGIN_API*) ()) library.getFunction ("GetPluginFactory");
        // The factory arrives with a reference already counted for the caller. owned() takes that
        // one over without adding another, as it does for the component and controller below.
        if (getFactory == nullptr || (factory = owned (getFactory())) == nullptr)
        {
            error = "the module has no plug-in factory";
            return false;
        }

        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                Vst::IComponent* created = nullptr;
                if (factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &created) == kResultOk)
                    component = owned (created);
                // The search ends at the first audio effect class even if no instance could be
                // made of it; component is then still null and the next check reports it.
                break;
            }
        }

        if (component == nullptr || component->initialize (&hostApplication) != kResultOk)
        {
            error = "no audio effect could be made";
            return false;
        }

        TUID controllerId;
        Vst::IEditController* createdController = nullptr;
        // A component that names no controller class is refused here, so the rest of the code can
        // count on a separate controller object.
        if (component->getControllerClassId (controllerId) != kResultOk
            || factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &createdController) != kResultOk)
        {
            error = "no controller could be made";
            return false;
        }

        controller = owned (createdController);
        if (controller->initialize (&hostApplication) != kResultOk)
        {
            error = "the controller did not initialise";
            return false;
        }

        // Each of these asks the object for a further interface and is null when the object lacks
        // it, which the check below turns into an error.
        processor = FUnknownPtr<Vst::IAudioProcessor> (component);
        componentConnection = FUnknownPtr<Vst::IConnectionPoint> (component);
        controllerConnection = FUnknownPtr<Vst::IConnectionPoint> (controller);

        if (processor == nullptr || componentConnection == nullptr || controllerConnection == nullptr)
        {
            error = "the component is no audio processor, or the parts do not connect";
            return false;
        }

        // Each side has to be told of the other, as messages go both ways; ~Impl undoes both
        // calls.
        componentConnection->connect (controllerConnection);
        controllerConnection->connect (componentConnection);
        // Set before the state is handed over, so edits the controller reports while taking it in
        // are counted too.
        controller->setComponentHandler (&handler);

        // The controller starts from the component's state, as in every host.
        MemoryStream state;
        if (component->getState (&state) == kResultOk)
        {
            // Writing left the position at the end of the stream. Without the rewind the
            // controller would find nothing to read.
            state.seek (0, IBStream::kIBSeekSet, nullptr);
            controller->setComponentState (&state);
        }

        return true;
    }

    juce::DynamicLibrary library;
    bool entered = false;
    Vst::HostApplication hostApplication; // counts no references either
    ComponentHandler handler;
    // Kept apart from the handler's counters because these changes come back with the blocks and
    // not through a handler call.
    std::atomic<int> editsFromBlocks { 0 };
    IPtr<IPluginFactory> factory;
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IAudioProcessor> processor;
    IPtr<Vst::IConnectionPoint> componentConnection, controllerConnection;
    double sampleRate = 0.0;
};

DirectPlugin::DirectPlugin() : impl (std::make_unique<Impl>()) {}

// Defined here and not in the header, because destroying the unique_ptr needs the complete Impl.
DirectPlugin::~DirectPlugin() = default;

std::unique_ptr<DirectPlugin> DirectPlugin::load (const juce::File& bundle, juce::String& error)
{
    // Uses new because the constructor is private and out of reach of std::make_unique. When
    // open() fails, the early return destroys the plug-in and with it whatever had been set up.
    std::unique_ptr<DirectPlugin> plugin (new DirectPlugin());

    if (! plugin->impl->open (bundle, error))
        return nullptr;

    return plugin;
}

DirectPlugin::Edits DirectPlugin::getEdits() const
{
    return { impl->handler.begun.load(), impl->handler.performed.load(), impl->handler.ended.load(),
             impl->editsFromBlocks.load() };
}

// The title must match exactly, including case. If two parameters share a title, the one listed
// first is returned.
std::optional<juce::uint32> DirectPlugin::findParameter (const juce::String& title) const
{
    for (int32 i = 0; i < impl->controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (impl->controller->getParameterInfo (i, info) == kResultOk && fromString128 (info.title) == title)
            return info.id;
    }

    return std::nullopt;
}

double DirectPlugin::getParamNormalized (juce::uint32 id) const
{
    return impl->controller->getParamNormalized (id);
}

// Reaches the controller alone. For the component to hear of a value it has to go in as a change
// with process().
void DirectPlugin::setParamNormalized (juce::uint32 id, double value)
{
    impl->controller->setParamNormalized (id, value);
}

juce::String DirectPlugin::getParamText (juce::uint32 id, double value) const
{
    Vst::String128 text {};
    // A controller that cannot format the value gives an empty string, not an error.
    if (impl->controller->getParamStringByValue (id, value, text) != kResultOk)
        return {};

    return fromString128 (text);
}

juce::MemoryBlock DirectPlugin::getState() const
{
    MemoryStream stream;
    if (impl->component->getState (&stream) != kResultOk)
        return {};

    // The block copies the bytes, as the stream and its buffer end with this function.
    return { stream.getData(), (size_t) stream.getSize() };
}

bool DirectPlugin::setState (const juce::MemoryBlock& state)
{
    MemoryStream stream;
    // The cast is needed because the stream's write takes a non-const pointer, although it merely
    // reads from it.
    stream.write (const_cast<void*> (state.getData()), (int32) state.getSize(), nullptr);
    stream.seek (0, IBStream::kIBSeekSet, nullptr);

    // If the component refuses the bytes, the controller is not given them either, so the two do
    // not end up on different states.
    if (impl->component->setState (&stream) != kResultOk)
        return false;

    // The controller takes what it needs from the component and may answer that it keeps
    // nothing of its own.
    stream.seek (0, IBStream::kIBSeekSet, nullptr);
    impl->controller->setComponentState (&stream);
    return true;
}

bool DirectPlugin::setBusArrangements (const std::vector<juce::uint64>& inputs, const std::vector<juce::uint64>& outputs)
{
    // Copied because the interface takes non-const arrays. VST3 expects arrangements to be settled
    // while the component is inactive, so this call belongs before prepare().
    std::vector<Vst::SpeakerArrangement> ins (inputs.begin(), inputs.end()), outs (outputs.begin(), outputs.end());
    return impl->processor->setBusArrangements (ins.data(), (int32) ins.size(), outs.data(), (int32) outs.size())
        == kResultTrue;
}

// The order follows VST3: the setup is given while the component is inactive, then the buses are
// switched on, then the component, and processing starts last.
bool DirectPlugin::prepare (double sampleRate, int maximumBlockSize)
{
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maximumBlockSize, sampleRate };
    if (impl->processor->setupProcessing (setup) != kResultOk)
        return false;

    // The buses are counted here, so a change made by setBusArrangements beforehand is taken into
    // account. The answers to activateBus are not looked at.
    for (const auto direction : { Vst::kInput, Vst::kOutput })
        for (int32 bus = 0; bus < impl->component->getBusCount (Vst::kAudio, direction); ++bus)
            impl->component->activateBus (Vst::kAudio, direction, bus, true);

    impl->sampleRate = sampleRate;
    // Processing is not started when activation fails, as the second call is then skipped.
    return impl->component->setActive (true) == kResultOk && impl->processor->setProcessing (true) == kResultOk;
}

bool DirectPlugin::process (std::vector<juce::AudioBuffer<float>>& inputs, std::vector<juce::AudioBuffer<float>>& outputs,
                            int numSamples, const std::vector<Change>& changes, bool playing)
{
    // The views point straight into the caller's buffers, so nothing is copied and the buffers
    // must not be resized during the block. The channel count is the buffer's own and is not
    // compared with the bus, which allows deliberately mismatched blocks.
    const auto viewsOf = [] (std::vector<juce::AudioBuffer<float>>& buffers) {
        std::vector<Vst::AudioBusBuffers> views (buffers.size());
        for (size_t i = 0; i < buffers.size(); ++i)
        {
            views[i].numChannels = buffers[i].getNumChannels();
            views[i].silenceFlags = 0;
            views[i].channelBuffers32 = const_cast<float**> (buffers[i].getArrayOfWritePointers());
        }
        return views;
    };

    auto inputViews = viewsOf (inputs);
    auto outputViews = viewsOf (outputs);

    ParameterChanges inputChanges, outputChanges;
    for (const auto& change : changes)
    {
        int32 index = 0;
        // Every change lands at the first sample. Two changes for one id become two points at
        // offset 0 in the order given. index first receives the queue's position and then the
        // point's; neither is used afterwards.
        inputChanges.addParameterData (change.id, index)->addPoint (0, change.value, index);
    }

    // Zeroed for each block, so apart from the rate and the playing flag the plug-in sees no
    // transport data, and the position stays at 0 from block to block.
    Vst::ProcessContext context {};
    context.sampleRate = impl->sampleRate;
    context.state = playing ? (uint32) Vst::ProcessContext::kPlaying : 0u;

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = (int32) inputViews.size();
    data.numOutputs = (int32) outputViews.size();
    // A block without buses passes null explicitly, since data() of an empty vector need not be
    // null.
    data.inputs = inputViews.empty() ? nullptr : inputViews.data();
    data.outputs = outputViews.empty() ? nullptr : outputViews.data();
    data.inputParameterChanges = &inputChanges;
    data.outputParameterChanges = &outputChanges;
    data.processContext = &context;

    const auto result = impl->processor->process (data);
    // Added whatever the result, so changes returned by a block that failed still count as edits.
    impl->editsFromBlocks += outputChanges.totalPoints();
    return result == kResultOk;
}

} // namespace host
