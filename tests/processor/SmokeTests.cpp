#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (Processor, ConstructsWithEveryParameterAndTheBypass)
{
    BrackwaterAudioProcessor processor;
    EXPECT_EQ (processor.getParameters().size(), (int) Parameters::count + 1);
    EXPECT_EQ (processor.getName(), "Brackwater");
}
