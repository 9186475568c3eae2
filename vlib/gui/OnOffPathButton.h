#pragma once

#include "vlib/gui/PathButton.h"

namespace vlib
{

/** A power switch: a power icon without outline, green while off and rose while on, toggling on every click. */
class OnOffPathButton : public PathButton
{
public:
    OnOffPathButton();
    ~OnOffPathButton() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnOffPathButton)
};

} // namespace vlib
