#pragma once

#include "vlib/gui/PathButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <vector>

namespace vlib
{

/**
    A button that is dragged rather than clicked: a vertical drag moves a group of host
    parameters by the same amount, keeping their differences, until every one of them sits
    at the same end of its range. An alt-click or a double-click sets them all to their
    defaults.

    The owner sets `parameters` and gives `dragValues` as many zeros at the same time.
*/
template <typename ButtonBase>
class ParameterLinker : public ButtonBase
{
public:
    ParameterLinker()
        : ButtonBase (juce::String())
    {
        this->setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    }

    ~ParameterLinker() override = default;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (hasRightButton (e))
        {
            ownDragDisabled = true;
            return;
        }

        if (e.mods.isAltDown())
        {
            mouseDoubleClick (e);
            ownDragDisabled = true;
            return;
        }

        jassert (dragValues.size() == parameters.size()); // the owner sizes both together

        lastDragOffset = 0.0;
        e.source.enableUnboundedMouseMovement (true);

        for (size_t i = 0; i < parameters.size(); ++i)
        {
            dragValues[i] = (double) parameters[i]->getValue();
            parameters[i]->beginChangeGesture();
        }

        gestureOpen = true;
        ButtonBase::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (ownDragDisabled)
            return;

        if (hasRightButton (e))
        {
            ownDragDisabled = true;
            return;
        }

        // Upward movement is positive.
        const auto offset = -(double) juce::roundToInt (e.position.y - e.mouseDownPosition.y);
        auto delta = (offset - lastDragOffset) * dragSensitivity;
        lastDragOffset = offset;

        if (e.mods.isAnyModifierKeyDown())
            delta *= fineDragFactor;

        for (auto& v : dragValues)
            v += delta;

        if (! dragValues.empty())
        {
            // Stop once every member sits at the same end; the differences never change.
            const auto [lo, hi] = std::minmax_element (dragValues.begin(), dragValues.end());
            const auto lowest = *lo;
            const auto highest = *hi;

            if (lowest > 1.0)
                for (auto& v : dragValues)
                    v += 1.0 - lowest;
            else if (highest < 0.0)
                for (auto& v : dragValues)
                    v -= highest;
        }

        for (size_t i = 0; i < parameters.size(); ++i)
            parameters[i]->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, dragValues[i]));
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (e.source.isUnboundedMouseMovementEnabled())
        {
#if JUCE_MAC
            juce::Desktop::setMousePosition ({ 0, 0 });
#endif
            e.source.enableUnboundedMouseMovement (false);
            juce::Desktop::setMousePosition (e.getMouseDownScreenPosition());
        }

        if (gestureOpen)
        {
            for (auto* parameter : parameters)
                parameter->endChangeGesture();

            gestureOpen = false;
        }

        ButtonBase::mouseUp (e);
        ownDragDisabled = false;
    }

    void mouseDoubleClick (const juce::MouseEvent&) override
    {
        for (auto* parameter : parameters)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            parameter->endChangeGesture();
        }
    }

    std::vector<juce::RangedAudioParameter*> parameters;
    std::vector<double> dragValues;

private:
    static bool hasRightButton (const juce::MouseEvent& e)
    {
        return e.mods.isRightButtonDown() || juce::ModifierKeys::currentModifiers.isRightButtonDown();
    }

    bool ownDragDisabled = false;
    bool gestureOpen = false; // this press began change gestures that its release must end
    double lastDragOffset = 0.0;
    double fineDragFactor = 0.2;
    double dragSensitivity = 0.004;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterLinker)
};

} // namespace vlib
