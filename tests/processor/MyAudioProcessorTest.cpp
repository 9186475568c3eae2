#include <gtest/gtest.h>

#include "plugin/CalmorAudioProcessor.h"

TEST (Placeholder, Builds)
{
    CalmorAudioProcessor processor;
    EXPECT_EQ (processor.getParameters().size(), 14);
}
