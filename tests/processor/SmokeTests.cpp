/*
 * Builds the processor once and checks its parameter count and reported name.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (Processor, ConstructsWithSixteenParameters)
{
    BrackwaterAudioProcessor processor;
    EXPECT_EQ (processor.getParameters().size(), 16);
    EXPECT_EQ (processor.getName(), "Brackwater");
}
