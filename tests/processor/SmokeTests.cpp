/*
 * Constructs one processor, without preparing or playing it, and checks its parameter count,
 * bypass parameter and name.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (Processor, ConstructsWithEveryParameterAndABypass)
{
    BrackwaterAudioProcessor processor;
    EXPECT_EQ (processor.getParameters().size(), (int) Parameters::count);
    EXPECT_NE (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getName(), "Brackwater");
}
