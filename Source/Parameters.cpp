/*
 * Builds the parameter set from which the plug-in's AudioProcessorValueTreeState is made. The
 * layout function creates fourteen floats through one local helper, which ties an id to its range,
 * step, skew and default, and adds a bool and a choice directly. The choice takes its entries from
 * the shared name list, so its index and the displayed text stay paired.
 */
#include "Parameters.h"

namespace
{
    // A skew below 1 gives the low end more of the control's travel, and 1 is linear. Half travel
    // on the delay time gives 0.1 + 7999.9 * 0.5^(1 / 0.28), about 673.
    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                          float start, float end, float interval,
                                                          float skew, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                            juce::NormalisableRange<float> (start, end, interval, skew),
                                                            defaultValue);
    }
}

const juce::StringArray& Subdivisions::getSubdivisionNames()
{
    // Built on the first call and kept until exit, so the returned reference stays valid. The
    // order must match quarterNotes: index 5, "1/2T", pairs with 4/3, two thirds of a half note's
    // 2.
    static const juce::StringArray names { "8/1", "4/1", "2/1", "1/1", "1/2", "1/2T", "1/4",
                                           "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/64" };
    return names;
}

juce::AudioProcessorValueTreeState::ParameterLayout createBrackwaterParameterLayout()
{
    namespace id = ParameterIds;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // A position here is not an index into ParameterIds::all: release is sixth here but eighth
    // there, so match the two by id.
    layout.add (makeFloat (id::delayTime, "Delay Time",    0.1f,  8000.0f, 0.01f,   0.28f, 20.0f),
                makeFloat (id::feedback,  "Feedback",      0.0f,  0.99f,   0.0001f, 1.0f,  0.25f),
                makeFloat (id::dryWet,    "Dry/Wet",       0.0f,  1.0f,    0.0001f, 1.0f,  0.26f),
                makeFloat (id::grit,      "Grit",          0.0f,  1.0f,    0.0001f, 1.0f,  0.41f),
                makeFloat (id::width,     "Width",         0.0f,  1.0f,    0.0001f, 1.0f,  0.0f),
                makeFloat (id::release,   "Release",       0.001f, 2.0f,   0.001f,  0.35f, 0.5f),
                makeFloat (id::duckDepth, "Ducking Depth", 0.0f,  1.0f,    0.0001f, 1.0f,  0.0f),
                makeFloat (id::cutoff,    "Cutoff",        20.0f, 20000.0f, 1.0f,   0.35f, 1380.0f),
                makeFloat (id::hpCutoff,  "Bright",        20.0f, 8000.0f,  1.0f,   0.35f, 35.0f),
                std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id::sync, 0 }, "Sync", false),
                std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id::subdivision, 0 }, "Subdivision",
                                                              Subdivisions::getSubdivisionNames(),
                                                              Subdivisions::defaultIndex),
                makeFloat (id::bpm,       "BPM",           40.0f, 260.0f,  0.1f,    1.0f,  120.0f),
                makeFloat (id::wowDepth,  "Wow & Flutter", 0.0f,  1.0f,    0.0001f, 1.0f,  0.15f),
                makeFloat (id::wowSpeed,  "Wow Speed",     0.1f,  6.0f,    0.01f,   0.4f,  1.0f),
                makeFloat (id::diffusion, "Diffusion",     0.0f,  1.0f,    0.001f,  1.0f,  0.0f),
                makeFloat (id::damping,   "Damping",       200.0f, 20000.0f, 1.0f,  0.35f, 12000.0f));

    return layout;
}
