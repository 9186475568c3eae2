#pragma once

#include <gtest/gtest.h>

#include "plugin/editor/CalmorAudioProcessorEditor.h"
#include "plugin/parameters/ParameterIDs.h"
#include "plugin/processor/CalmorAudioProcessor.h"
#include "tests/footer/FooterTestSupport.h"

#include <memory>

namespace editor_testing
{

/**
    One processor, fresh settings and an update checker that asks nobody; the editor is
    opened by the test, after any preparation it needs.
*/
class EditorTest : public footer_testing::FooterTest
{
protected:
    CalmorAudioProcessorEditor& openEditor();

    /** Sets a parameter to a plain value, as the host would. */
    void setParameter (const char* parameterID, float plainValue);
    float getParameter (const char* parameterID) const;

    /** Prepares the processor as a host does for the given channel count on both sides. */
    void prepare (int numChannels, double sampleRate = 48000.0);

    /** Writes the band meter record as the audio thread does: gains in natural band order. */
    void setBandLevels (float level);
    void setBandGain (int band, float gain);

    CalmorAudioProcessor processor;
    std::unique_ptr<CalmorAudioProcessorEditor> editor;
};

} // namespace editor_testing
