#include "EditorTestSupport.h"

#include <functional>
#include <optional>
#include <variant>

using namespace EditorTestSupport;

// One file, one account of it: every part of the product that reads a preset applies the same
// settings to it, and the parts that can say so say the same thing. Each row of loaders below
// takes the same table of files; a part that reads files of its own (the renderer) adds a row.
namespace
{
    const juce::String presetName { "Under Test" };

    // The settings before each load, so a refusal shows as these staying.
    constexpr float feedbackBefore = 0.33f;
    constexpr float gritBefore = 0.77f;

    // In the file, where the case leaves them alone.
    constexpr float feedbackInFile = 0.4f;
    constexpr float gritInFile = 0.6f;

    struct Outcome
    {
        std::optional<juce::String> message; // none where the part has nowhere to show one
    };

    struct Loader
    {
        const char* name;
        std::function<Outcome (const juce::String& fileText, BrackwaterAudioProcessor& processor)> load;
    };

    using Edit = std::function<void (juce::XmlElement& document)>;

    struct Case
    {
        const char* what;
        std::variant<Edit, const char*> file; // an edit of a complete preset, or the whole text
        const char* message;                  // empty: loads without a word
        std::optional<float> feedback;        // none: the parameter's default
        std::optional<float> grit;
    };

    juce::String completePreset (const Edit& edit)
    {
        BrackwaterAudioProcessor writer;
        StateTestSupport::setPlainValue (writer, ParameterIds::feedback, feedbackInFile);
        StateTestSupport::setPlainValue (writer, ParameterIds::grit, gritInFile);
        auto document = StateTestSupport::documentOf (writer);
        edit (*document);
        return document->toString();
    }

    juce::String fileTextOf (const Case& c)
    {
        if (const auto* edit = std::get_if<Edit> (&c.file))
            return completePreset (*edit);

        return std::get<const char*> (c.file);
    }

    Edit setValue (const char* id, const char* value)
    {
        return [id, value] (juce::XmlElement& document) { StateTestSupport::paramChild (document, id)->setAttribute ("value", value); };
    }

    Edit removeParameter (const char* id)
    {
        return [id] (juce::XmlElement& document) { document.removeChildElement (StateTestSupport::paramChild (document, id), true); };
    }

    Edit addUnknown (const char* id)
    {
        return [id] (juce::XmlElement& document) {
            auto* child = document.createNewChildElement ("PARAM");
            child->setAttribute ("id", id);
            child->setAttribute ("value", "0.5");
        };
    }

    Edit allOf (std::vector<Edit> edits)
    {
        return [edits] (juce::XmlElement& document) {
            for (const auto& edit : edits)
                edit (document);
        };
    }

    // The editor: the file in the preset folder, chosen from the preset menu; the message is the
    // one beside the preset name.
    Outcome loadInTheEditor (const juce::String& fileText, BrackwaterAudioProcessor& processor)
    {
        const auto file = processor.presetLibrary.getPresetFolder().getChildFile (presetName + ".bw");
        EXPECT_TRUE (file.replaceWithText (fileText));

        BrackwaterAudioProcessorEditor editor (processor);
        chooseMenuItem (Access::presetMenu (editor), presetName);
        return { Access::notice (editor) };
    }

    // The host: the same document as the state it hands back with a project.
    Outcome restoreAsHostState (const juce::String& fileText, BrackwaterAudioProcessor& processor)
    {
        StateTestSupport::restore (processor, StateTestSupport::blobAround (fileText));
        return { std::nullopt };
    }
}

TEST (PresetReadingPolicy, EveryPartReadsTheSameFileTheSameWay)
{
    const std::vector<Case> cases {
        { "a complete preset", Edit ([] (juce::XmlElement&) {}), "", feedbackInFile, gritInFile },
        { "a value beyond its range", setValue (ParameterIds::feedback, "1.7"), "Under Test loaded; Feedback 1.7 set to 0.99", 0.99f, gritInFile },
        { "a value below its range", setValue (ParameterIds::feedback, "-3"), "Under Test loaded; Feedback -3 set to 0", 0.0f, gritInFile },
        { "a setting this version does not know", addUnknown ("shimmerAmount"), "Under Test loaded; unknown setting \"shimmerAmount\" ignored",
          feedbackInFile, gritInFile },
        { "a missing setting", removeParameter (ParameterIds::grit), "Under Test loaded; Drive missing, set to its default", feedbackInFile,
          std::nullopt },
        { "a value that is no number", setValue (ParameterIds::feedback, "loud"),
          "Under Test loaded; Feedback \"loud\" not a number, set to its default", std::nullopt, gritInFile },
        { "a value that is no finite number", setValue (ParameterIds::feedback, "nan"),
          "Under Test loaded; Feedback \"nan\" not a number, set to its default", std::nullopt, gritInFile },
        { "all of these at once",
          allOf ({ setValue (ParameterIds::feedback, "7"), addUnknown ("futureKnob"), removeParameter (ParameterIds::grit) }),
          "Under Test loaded; Feedback 7 set to 0.99; Drive missing, set to its default; unknown setting \"futureKnob\" ignored", 0.99f,
          std::nullopt },
        { "text that is not XML", "this is not a preset", "Under Test is damaged; settings kept", feedbackBefore, gritBefore },
        { "XML cut short", "<PARAMETERS><PARAM id=\"feedback\" value=\"0.5\"", "Under Test is damaged; settings kept", feedbackBefore,
          gritBefore },
        { "another plug-in's document", "<OTHERPLUGIN><PARAM id=\"feedback\" value=\"0.9\"/></OTHERPLUGIN>",
          "Under Test is damaged; settings kept", feedbackBefore, gritBefore },
    };

    const std::vector<Loader> loaders {
        { "the editor's preset menu", loadInTheEditor },
        { "a host restoring its state", restoreAsHostState },
    };

    for (const auto& loader : loaders)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (loader.name) + ": " + c.what);
            StateTestSupport::ScopedFreshHome home { StateTestSupport::ScopedFreshHome::PresetFolder::empty };
            BrackwaterAudioProcessor processor;
            StateTestSupport::setPlainValue (processor, ParameterIds::feedback, feedbackBefore);
            StateTestSupport::setPlainValue (processor, ParameterIds::grit, gritBefore);

            const auto outcome = loader.load (fileTextOf (c), processor);

            if (outcome.message.has_value())
            {
                EXPECT_EQ (*outcome.message, c.message);
            }

            EXPECT_NEAR (StateTestSupport::plainValue (processor, ParameterIds::feedback),
                         c.feedback.value_or (StateTestSupport::defaultValue (processor, ParameterIds::feedback)), 1.0e-4f);
            EXPECT_NEAR (StateTestSupport::plainValue (processor, ParameterIds::grit),
                         c.grit.value_or (StateTestSupport::defaultValue (processor, ParameterIds::grit)), 1.0e-4f);
        }
    }
}
