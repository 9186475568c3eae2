/*
 * Configures the base button once, at construction: icon path, two path colours, invisible
 * outlines and toggling. The base class paints from the toggle state, so no drawing code is needed
 * here.
 */
#include "vlib/gui/OnOffPathButton.h"

#include "vlib/gui/Palette.h"

namespace vlib
{

OnOffPathButton::OnOffPathButton()
    : PathButton (juce::String())
{
    setPath ("m28 .65c2.3.98 4.4 2.4 6.1 4.1 3.5 3.5 5.7 8.3 5.7 14 0 11-8.6 19-19 19-11-.0028-19-8.6-19-19 "
             "0-5.3 2.2-10 5.7-14 1.7-1.7 3.8-3.2 6.1-4.1m7.5 18-.0025-9.5v-9");
    setColour (pathColourOffId, Palette::green);
    setColour (pathColourOnId, Palette::rose);

    // Each button state has its own outline colour, so all four are cleared.
    for (auto id : { MyColourIds::Button::outlineColourId, MyColourIds::Button::outlineOnColourId,
                     MyColourIds::Button::outlineDownColourId, MyColourIds::Button::outlineOverColourId })
        setColour (id, juce::Colours::transparentBlack);

    setClickingTogglesState (true);
}

OnOffPathButton::~OnOffPathButton() = default;

} // namespace vlib
