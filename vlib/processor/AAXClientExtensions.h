#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vlib
{

/** What a processor tells the AAX client beyond the common processor interface.

    The framework version this project builds on has no such extension point, so the
    processor forwards the AAX questions it does have to this object; the defaults
    answer as the framework would.
*/
class AAXClientExtensions
{
public:
    virtual ~AAXClientExtensions() = default;

    /** The AAX plug-in ID for a main-bus configuration: one byte per direction, the
        index of the layout among the AAX stem formats, added to a fixed base.
    */
    virtual juce::int32 getPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                     const juce::AudioChannelSet& mainOutputLayout,
                                                     bool idForAudioSuite) const;

    /** The name of the page-table file an AAX host looks up; empty for none. */
    virtual juce::String getPageFileName() const;

    /** Where the page-table file is searched for; the default file means the plug-in's
        own resources.
    */
    virtual juce::File getPageFileSearchPath() const;
};

} // namespace vlib
