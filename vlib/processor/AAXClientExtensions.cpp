/*
 * Derives a numeric plug-in ID from the main input and output layouts, and answers the page-file
 * questions with empty values.
 */
#include "vlib/processor/AAXClientExtensions.h"

namespace vlib
{

juce::int32 AAXClientExtensions::getPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                              const juce::AudioChannelSet& mainOutputLayout,
                                                              bool idForAudioSuite) const
{
    using Set = juce::AudioChannelSet;

    // The position in this table becomes part of the ID, so reordering or inserting entries
    // changes the IDs by which hosts find the plug-in again; with 19 entries each index fits in a
    // byte.
    const Set stemFormats[] { Set::disabled(), Set::mono(), Set::stereo(), Set::createLCR(),
                              Set::createLCRS(), Set::quadraphonic(), Set::create5point0(),
                              Set::create5point1(), Set::create6point0(), Set::create6point1(),
                              Set::create7point0(), Set::create7point1(), Set::create7point0SDDS(),
                              Set::create7point1SDDS(), Set::create7point0point2(),
                              Set::create7point1point2(), Set::ambisonic (1), Set::ambisonic (2),
                              Set::ambisonic (3) };

    // A layout missing from the table yields 0, the same index as a disabled bus.
    const auto formatIndex = [&stemFormats] (const Set& layout) {
        const auto found = std::find (std::begin (stemFormats), std::end (stemFormats), layout);
        return found != std::end (stemFormats) ? (int) std::distance (std::begin (stemFormats), found) : 0;
    };

    // Stereo in and stereo out both have index 2, giving 0x0202; added to 0x6a636161 that makes
    // 0x6a636363.
    const auto uniqueFormatId = (formatIndex (mainInputLayout) << 8) | formatIndex (mainOutputLayout);
    return (idForAudioSuite ? 0x6a796161 /* 'jyaa' */ : 0x6a636161 /* 'jcaa' */) + uniqueFormatId;
}

juce::String AAXClientExtensions::getPageFileName() const
{
    return {};
}

juce::File AAXClientExtensions::getPageFileSearchPath() const
{
    return {};
}

} // namespace vlib
