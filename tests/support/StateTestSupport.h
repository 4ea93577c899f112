#pragma once

#include "state/Parameters.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace StateTestSupport
{
    inline float plainValue (BrackwaterAudioProcessor& processor, const juce::String& id)
    {
        return processor.apvts.getRawParameterValue (id)->load();
    }

    inline void setPlainValue (BrackwaterAudioProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    inline float defaultValue (BrackwaterAudioProcessor& processor, const juce::String& id)
    {
        auto* parameter = processor.apvts.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getDefaultValue());
    }

    // Every parameter's plain value, by ID, so a comparison names the one that differs.
    inline std::map<juce::String, float> allValues (BrackwaterAudioProcessor& processor)
    {
        std::map<juce::String, float> values;

        for (const auto& parameter : Parameters::table)
            values[parameter.id] = plainValue (processor, parameter.id);

        return values;
    }

    // Moves every parameter away from its default to a value of its own, so that a restore
    // that touched any of them shows.
    inline void setDistinctValues (BrackwaterAudioProcessor& processor, float normalisedOffset)
    {
        for (size_t i = 0; i < Parameters::count; ++i)
        {
            auto* parameter = processor.apvts.getParameter (Parameters::table[i].id);
            const auto normalised = std::fmod (parameter->getDefaultValue() + normalisedOffset + 0.05f * (float) i, 1.0f);
            parameter->setValueNotifyingHost (normalised);
        }
    }

    inline juce::MemoryBlock stateOf (BrackwaterAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    inline void restore (BrackwaterAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // The one-line XML inside a state blob, without its header and terminating zero.
    inline juce::String textOf (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }

    inline std::unique_ptr<juce::XmlElement> documentOf (BrackwaterAudioProcessor& processor)
    {
        return juce::parseXML (textOf (stateOf (processor)));
    }

    // A blob in the host layout around any bytes: magic, length, the bytes, terminating zero.
    inline juce::MemoryBlock blobAround (const std::string& bytes)
    {
        juce::MemoryBlock block;

        {
            juce::MemoryOutputStream stream (block, false);
            stream.writeInt (0x21324356);
            stream.writeInt ((int) bytes.size());
            stream.write (bytes.data(), bytes.size());
            stream.writeByte (0);
        }

        return block;
    }

    inline juce::MemoryBlock blobAround (const juce::String& text)
    {
        return blobAround (text.toStdString());
    }

    inline juce::MemoryBlock blobAround (const char* text)
    {
        return blobAround (std::string (text));
    }

    inline juce::MemoryBlock blobOf (const juce::XmlElement& document)
    {
        return blobAround (document.toString (juce::XmlElement::TextFormat().singleLine()));
    }

    inline juce::XmlElement* paramChild (juce::XmlElement& document, const juce::String& id)
    {
        return document.getChildByAttribute ("id", id);
    }

    // Text that JUCE's XML reader crashes or hangs on, or that would send it to other files;
    // none of it may reach the parser.
    struct HostileText
    {
        const char* description;
        std::string bytes;
    };

    inline std::vector<HostileText> hostileTexts()
    {
        std::string deeplyNested = "<PARAMETERS>";

        for (int i = 0; i < 100000; ++i)
            deeplyNested += "<A>";

        return {
            { "elements nested far deeper than a state document", deeplyNested },
            { "a processing instruction before text inside an element", "<PARAMETERS><?a?>x</PARAMETERS>" },
            { "a UTF-8 sequence cut short at the end", "<PARAMETERS metaLoadedPresetName=\"x\"/>\xfa" },
            { "a byte that is not UTF-8", "<PARAMETERS metaLoadedPresetName=\"\xff\"/>" },
            { "a DOCTYPE naming another file",
              "<!DOCTYPE PARAMETERS SYSTEM \"/etc/hostname\"><PARAMETERS><PARAM id=\"feedback\" value=\"0.9\"/></PARAMETERS>" },
        };
    }

    //==============================================================================
    // Points HOME and the XDG folders at a fresh folder for the life of one test, so that no
    // two tests see each other's presets or settings, and puts the previous values back.
    class ScopedFreshHome
    {
    public:
        // A user who has never run the plug-in has no preset folder, so the first instance
        // writes the factory presets into the one it creates; one who has may have emptied it.
        enum class PresetFolder
        {
            none,
            empty
        };

        explicit ScopedFreshHome (PresetFolder presetFolder = PresetFolder::none)
        {
            home.createDirectory();

            for (const auto* variable : variables)
            {
                const auto* previous = std::getenv (variable);
                previousValues.push_back (previous != nullptr ? std::optional<std::string> (previous) : std::nullopt);

                const auto path = juce::String (variable) == "HOME"
                                      ? home
                                      : home.getChildFile (juce::String (variable).toLowerCase());
                path.createDirectory();
                setenv (variable, path.getFullPathName().toRawUTF8(), 1);
            }

            if (presetFolder == PresetFolder::empty)
                defaultPresetFolder().createDirectory();
        }

        ~ScopedFreshHome()
        {
            for (size_t i = 0; i < variables.size(); ++i)
            {
                if (previousValues[i].has_value())
                    setenv (variables[i], previousValues[i]->c_str(), 1);
                else
                    unsetenv (variables[i]);
            }

            home.deleteRecursively();
        }

        const juce::File& getHome() const { return home; }

        // Where the plug-in keeps its presets and its settings file when nothing else is chosen.
        juce::File defaultPresetFolder() const { return home.getChildFile ("xdg_config_home/Fernhollow/Brackwater/Presets"); }
        juce::File settingsFile() const { return home.getChildFile ("xdg_config_home/Fernhollow/Brackwater.settings"); }

        // Where versions before the XDG configuration folder kept the settings file.
        juce::File legacySettingsFile() const { return home.getChildFile ("Fernhollow/Brackwater.settings"); }

    private:
        static inline const std::array<const char*, 5> variables {
            "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"
        };

        juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                              .getNonexistentChildFile ("fresh-home", {}, false);
        std::vector<std::optional<std::string>> previousValues;
    };
}
