#include "EditorTestSupport.h"
#include "ToolProcess.h"
#include "state/StateDocument.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>
#include <variant>

using namespace EditorTestSupport;

// One file, one account of it: every part of the product that reads a preset applies the same
// settings to it, and the parts that can say so say the same thing. Each row of loaders below
// takes the same table of files: the editor's, the host's and the renderer's, which runs as a
// user runs it.
namespace
{
    const juce::String presetName { "Under Test" };

    // The settings before each load, so a refusal shows as these staying.
    constexpr float feedbackBefore = 0.33f;
    constexpr float gritBefore = 0.77f;

    // In the file, where the case leaves them alone.
    constexpr float feedbackInFile = 0.4f;
    constexpr float gritInFile = 0.6f;

    struct Settings
    {
        float feedback;
        float grit;
    };

    struct Outcome
    {
        std::optional<juce::String> message; // none where the part has nowhere to show one
        std::optional<bool> refused;         // none where the part does not say
    };

    struct Loader
    {
        const char* name;
        std::function<Outcome (const juce::String& fileText, BrackwaterAudioProcessor& processor)> load;
        // Fails the test unless the part now works with these settings.
        std::function<void (const Settings& expected, BrackwaterAudioProcessor& processor)> expectSettings;
    };

    using Edit = std::function<void (juce::XmlElement& document)>;

    struct Case
    {
        const char* what;
        std::variant<Edit, const char*> file; // an edit of a complete preset, or the whole text
        const char* message;                  // empty: loads without a word
        std::optional<float> feedback;        // none: the parameter's default
        std::optional<float> grit;
        bool refused = false;
    };

    // Nothing of the file is applied, and the settings before it stay.
    Case damaged (const char* what, const char* fileText)
    {
        return { what, fileText, "Under Test is damaged; settings kept", feedbackBefore, gritBefore, true };
    }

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
        return { Access::notice (editor), std::nullopt };
    }

    // The host: the same document as the state it hands back with a project, which carries the
    // name of the preset in use; the message is the one the editor shows when it opens. A text
    // that is no document of this plug-in carries no name to put in a message.
    Outcome restoreAsHostState (const juce::String& fileText, BrackwaterAudioProcessor& processor)
    {
        auto document = juce::parseXML (fileText);
        const auto isOurs = document != nullptr && document->hasTagName (StateDocument::rootType);

        if (! isOurs)
        {
            StateTestSupport::restore (processor, StateTestSupport::blobAround (fileText));
            return { std::nullopt, std::nullopt };
        }

        document->setAttribute (StateDocument::presetNameProperty, presetName);
        StateTestSupport::restore (processor, StateTestSupport::blobAround (document->toString()));
        BrackwaterAudioProcessorEditor editor (processor);
        return { Access::notice (editor), std::nullopt };
    }

    void expectProcessorSettings (const Settings& expected, BrackwaterAudioProcessor& processor)
    {
        EXPECT_NEAR (StateTestSupport::plainValue (processor, ParameterIds::feedback), expected.feedback, 1.0e-4f);
        EXPECT_NEAR (StateTestSupport::plainValue (processor, ParameterIds::grit), expected.grit, 1.0e-4f);
    }

    // The renderer: the file given to --preset, by its path. Its message is the line it prints;
    // its settings are those of the audio it writes, which must be the very samples of a render
    // given the expected values on the command line (every other value in the file is the
    // default). A refusal renders nothing, so it has no settings of its own to keep.
    class RendererRun
    {
    public:
        Outcome load (const juce::String& fileText)
        {
            EXPECT_TRUE (folder().createDirectory());
            const auto preset = folder().getChildFile (presetName + ".bw");
            EXPECT_TRUE (preset.replaceWithText (fileText));

            const auto result = render ({ "--preset", preset.getFullPathName() }, presetRender());
            const auto refused = result.exitCode == failed;
            EXPECT_TRUE (result.exitCode == 0 || refused) << result.standardError;
            EXPECT_EQ (presetRender().existsAsFile(), ! refused);

            return { messageOf (result.standardError, refused), refused };
        }

        void expectSettings (const Settings& expected) const
        {
            const auto withValues = folder().getChildFile ("with-values.wav");
            const auto result = render ({ "--set", ParameterIds::feedback + ("=" + juce::String (expected.feedback)), "--set",
                                          ParameterIds::grit + ("=" + juce::String (expected.grit)) },
                                        withValues);
            ASSERT_EQ (result.exitCode, 0) << result.standardError;

            juce::MemoryBlock byPreset, byValues;
            ASSERT_TRUE (presetRender().loadFileAsData (byPreset));
            ASSERT_TRUE (withValues.loadFileAsData (byValues));
            EXPECT_TRUE (byPreset == byValues) << "the preset's render differs from one with feedback " << expected.feedback
                                               << " and drive " << expected.grit;
        }

    private:
        static constexpr int failed = 1;
        static constexpr const char* prefix = "brackwater-render: ";

        // Inside the home the test made, which goes with it.
        static juce::File folder() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("renders"); }

        static juce::File presetRender() { return folder().getChildFile ("with-preset.wav"); }

        static juce::File input()
        {
            const auto file = folder().getChildFile ("in.wav");

            if (! file.existsAsFile())
            {
                juce::AudioBuffer<float> impulse (1, 4800);
                impulse.clear();
                impulse.setSample (0, 0, 1.0f);
                writeWav (file, impulse);
            }

            return file;
        }

        static void writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples)
        {
            juce::WavAudioFormat wav;
            auto stream = file.createOutputStream();
            ASSERT_NE (stream, nullptr);
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 32, {}, 0));
            ASSERT_NE (writer, nullptr);
            stream.release();
            EXPECT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
        }

        static ToolProcess::Result render (juce::StringArray settings, const juce::File& output)
        {
            settings.addArray ({ "--tail", "0.5", input().getFullPathName(), output.getFullPathName() });
            return ToolProcess::runRenderTool (settings);
        }

        // The one line the renderer prints about the preset, without its name; a refusal adds
        // where the file stops making sense in brackets, which the editor keeps to itself.
        static juce::String messageOf (const juce::String& standardError, bool refused)
        {
            if (standardError.isEmpty())
                return {};

            EXPECT_TRUE (standardError.startsWith (prefix)) << standardError;
            EXPECT_EQ (standardError.indexOfChar ('\n'), standardError.length() - 1) << standardError;
            const auto line = standardError.fromFirstOccurrenceOf (prefix, false, false).trimEnd();

            if (! refused)
                return line;

            EXPECT_TRUE (line.endsWithChar (')')) << "no reason in " << line;
            return line.upToFirstOccurrenceOf (" (", false, false);
        }
    };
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
        damaged ("text that is not XML", "this is not a preset"),
        damaged ("XML cut short", "<PARAMETERS><PARAM id=\"feedback\" value=\"0.5\""),
        damaged ("another plug-in's document", "<OTHERPLUGIN><PARAM id=\"feedback\" value=\"0.9\"/></OTHERPLUGIN>"),
    };

    RendererRun renderer;
    const std::vector<Loader> loaders {
        { "the editor's preset menu", loadInTheEditor, expectProcessorSettings },
        { "a host restoring its state", restoreAsHostState, expectProcessorSettings },
        { "brackwater-render --preset", [&renderer] (const juce::String& fileText, BrackwaterAudioProcessor&) { return renderer.load (fileText); },
          [&renderer] (const Settings& expected, BrackwaterAudioProcessor&) { renderer.expectSettings (expected); } },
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

            if (outcome.refused.has_value())
            {
                EXPECT_EQ (*outcome.refused, c.refused);

                if (*outcome.refused)
                    continue;
            }

            loader.expectSettings ({ c.feedback.value_or (StateTestSupport::defaultValue (processor, ParameterIds::feedback)),
                                     c.grit.value_or (StateTestSupport::defaultValue (processor, ParameterIds::grit)) },
                                   processor);
        }
    }
}
