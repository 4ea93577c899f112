/*
 * Builds the program's settings store on its file in the configuration folder.
 */
#include "standalone/ProgramSettings.h"

#include "state/ConfigLocations.h"

namespace ProgramSettings
{
    std::unique_ptr<juce::PropertiesFile> open (const juce::String& productName)
    {
        const auto file = programSettingsFileFor (productName);
        // Must come before the PropertiesFile is built, which reads the file as it is constructed.
        moveSettingsFromEarlierPlace (legacyProgramSettingsFileFor (productName), file);

        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return std::make_unique<juce::PropertiesFile> (file, options);
    }
}
