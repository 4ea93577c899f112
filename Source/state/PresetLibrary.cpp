#include "state/PresetLibrary.h"
#include "state/StateDocument.h"
#include "state/StrictXmlReader.h"

#include "FactoryPresets.h"

namespace
{
    const juce::String initName { initPresetName };
    const juce::String presetPathKey { presetFolderSettingKey };
    const juce::String allowedNameCharacters { "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_. " };

    // JUCE reads the settings file with its own XML reader, which a damaged file can send into
    // an endless loop while the host loads the plug-in. One that the strict reader refuses is
    // renamed out of the way, kept for the user to look at, and the plug-in starts from its
    // defaults.
    void setAsideUnreadableSettings (const juce::File& settingsFile)
    {
        if (settingsFile.existsAsFile() && StrictXmlReader::readFile (settingsFile).document == nullptr)
            settingsFile.moveFileTo (settingsFile.getSiblingFile (settingsFile.getFileName() + ".damaged").getNonexistentSibling());
    }

    // The text goes to a temporary file beside the target, which then replaces it, so a failed
    // write never damages an older preset of that name. XmlElement::writeTo misses a short
    // write (a full disk, a file-size limit) and would move the cut-off text into place, so
    // the temporary file's size is checked first.
    bool replaceFileWithText (const juce::File& target, const juce::String& text)
    {
        const juce::TemporaryFile temporary (target);
        const auto numBytes = text.getNumBytesAsUTF8();

        {
            juce::FileOutputStream stream (temporary.getFile());

            if (! stream.openedOk() || ! stream.write (text.toRawUTF8(), numBytes))
                return false;

            stream.flush();

            if (stream.getStatus().failed())
                return false;
        }

        return temporary.getFile().getSize() == (juce::int64) numBytes
               && temporary.overwriteTargetFileWithTemporary();
    }

    // The factory presets travel inside the module, so a user who installed only the plug-in
    // (from a package, say) finds them too: they are written once, into a default preset folder
    // that has just been created. A file already there is never replaced.
    void writeFactoryPresets (const juce::File& folder)
    {
        for (int i = 0; i < FactoryPresets::namedResourceListSize; ++i)
        {
            int numBytes = 0;
            const auto* data = FactoryPresets::getNamedResource (FactoryPresets::namedResourceList[i], numBytes);
            const auto target = folder.getChildFile (FactoryPresets::originalFilenames[i]);

            if (data != nullptr && ! target.exists())
                target.replaceWithData (data, (size_t) numBytes);
        }
    }

    juce::PropertiesFile::Options settingsFileOptions()
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return options;
    }

    // Settings left where earlier versions kept them are moved into the new place the first time
    // the plug-in looks, unless the new place already has its own; the old folder goes with them
    // when nothing else is in it. A damaged file is set aside where it lies.
    void moveLegacySettings (const juce::File& legacy, const juce::File& current)
    {
        if (! current.exists())
            setAsideUnreadableSettings (legacy);

        moveSettingsFromEarlierPlace (legacy, current, legacy.getParentDirectory());
    }

    struct NaturalFileNameOrder
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFileName().compareNatural (b.getFileName(), false);
        }
    };
}

PresetLibrary::PresetLibrary (juce::AudioProcessorValueTreeState& state,
                              const juce::String& product,
                              const juce::String& company,
                              const juce::String& extension)
    : valueTreeState (state),
      productName (product),
      companyName (company),
      fileExtension (extension)
{
    moveLegacySettings (legacyPresetSettingsFileFor (companyName, productName), getSettingsFile());
    setAsideUnreadableSettings (getSettingsFile());
    settings = std::make_unique<juce::PropertiesFile> (getSettingsFile(), settingsFileOptions());
    presetFolder = defaultPresetFolder();

    if (settings != nullptr)
    {
        const auto storedPath = settings->getValue (presetPathKey);

        if (storedPath.isNotEmpty() && juce::File::isAbsolutePath (storedPath))
        {
            const juce::File stored (storedPath);

            if (stored.isDirectory() || ! stored.exists())
                presetFolder = stored;
        }
    }

    if (! presetFolder.exists() && presetFolder.createDirectory() && presetFolder == defaultPresetFolder())
        writeFactoryPresets (presetFolder);

    refreshPresetList();
}

PresetLibrary::~PresetLibrary()
{
    settings.reset();
}

juce::File PresetLibrary::defaultPresetFolder() const
{
    return defaultPresetFolderFor (companyName, productName);
}

juce::File PresetLibrary::getSettingsFile() const
{
    return presetSettingsFileFor (companyName, productName);
}

//==============================================================================
void PresetLibrary::refreshPresetList()
{
    if (! presetFolder.exists())
        presetFolder.createDirectory();

    presetFiles.clearQuick();
    presetNames.clearQuick();

    for (const auto& file : presetFolder.findChildFiles (juce::File::findFiles,
                                                         false, "*" + fileExtension,
                                                         juce::File::FollowSymlinks::yes))
        if (file.existsAsFile())
            presetFiles.add (file);

    NaturalFileNameOrder order;
    presetFiles.sort (order);

    for (const auto& file : presetFiles)
        presetNames.add (file.getFileNameWithoutExtension());

    if (presetFiles.isEmpty())
        currentIndex = -1;
    else if (currentIndex < 0)
        currentIndex = 0;
    else
        currentIndex = juce::jmin (currentIndex, presetFiles.size() - 1);

    if (positionFollowsName.exchange (false))
        if (const auto named = presetNames.indexOf (getCurrentPresetName()); named >= 0)
            currentIndex = named;
}

bool PresetLibrary::loadPreset (int index)
{
    refreshPresetList();

    if (! juce::isPositiveAndBelow (index, presetFiles.size()))
        return false;

    const auto file = presetFiles.getReference (index);

    if (! file.existsAsFile() || ! file.hasReadAccess())
        return false;

    const auto document = StateDocument::readFile (file);

    if (document == nullptr || ! StateDocument::restore (valueTreeState, *document))
        return false;

    currentIndex = index;
    storePresetName (file.getFileNameWithoutExtension());
    return true;
}

bool PresetLibrary::loadNextPreset()
{
    refreshPresetList();

    if (presetNames.isEmpty())
        return false;

    currentIndex = (currentIndex + 1) % presetNames.size();
    return loadPreset (currentIndex);
}

bool PresetLibrary::loadPreviousPreset()
{
    refreshPresetList();

    if (presetNames.isEmpty())
        return false;

    currentIndex = (currentIndex + presetNames.size() - 1) % presetNames.size();
    return loadPreset (currentIndex);
}

//==============================================================================
bool PresetLibrary::savePreset (juce::String name)
{
    auto fileName = juce::File::createFileWithoutCheckingPath (name.trim()).getFileName().retainCharacters (allowedNameCharacters);

    if (fileName.isEmpty())
        return false;

    if (! fileName.endsWithIgnoreCase (fileExtension))
        fileName += fileExtension;

    const auto target = presetFolder.getChildFile (fileName);

    if (! savePresetToFile (target) || ! target.existsAsFile())
        return false;

    refreshPresetList();

    for (int i = 0; i < presetFiles.size(); ++i)
    {
        if (presetFiles.getReference (i).getFileName() == target.getFileName())
        {
            currentIndex = i;
            break;
        }
    }

    return true;
}

bool PresetLibrary::savePresetToFile (juce::File file)
{
    if (file == juce::File())
        return false;

    if (! file.getFileName().endsWithIgnoreCase (fileExtension))
        file = file.withFileExtension (fileExtension);

    const auto parent = file.getParentDirectory();

    if (parent != juce::File() && ! parent.exists())
        parent.createDirectory();

    const auto name = file.getFileNameWithoutExtension();
    const auto document = StateDocument::createXml (valueTreeState, name);

    if (! replaceFileWithText (file, document->toString()))
        return false;

    storePresetName (name);
    return true;
}

bool PresetLibrary::setPresetFolder (juce::File folder)
{
    if (folder == juce::File())
        return false;

    if (folder.existsAsFile())
        folder = folder.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;

    presetFolder = folder;

    if (settings != nullptr)
    {
        settings->setValue (presetPathKey, presetFolder.getFullPathName());
        settings->saveIfNeeded();
    }

    refreshPresetList();
    return true;
}

//==============================================================================
void PresetLibrary::setCurrentPresetName (const juce::String& name)
{
    storePresetName (name);
    positionFollowsName = true;
}

void PresetLibrary::storePresetName (const juce::String& name)
{
    const auto newName = name.isEmpty() ? initName : name;
    const std::scoped_lock lock (presetNameMutex);
    currentPresetName = newName;
}

const juce::String PresetLibrary::getCurrentPresetName() const
{
    const std::scoped_lock lock (presetNameMutex);
    return currentPresetName;
}

const juce::File PresetLibrary::getPresetFolder() const { return presetFolder; }

const juce::StringArray PresetLibrary::getPresetNames() const { return presetNames; }

const juce::Array<juce::File> PresetLibrary::getPresetFiles() const { return presetFiles; }

juce::String PresetLibrary::getSetting (const juce::String& key) const
{
    return settings != nullptr ? settings->getValue (key) : juce::String();
}

void PresetLibrary::setSetting (const juce::String& key, const juce::String& value)
{
    if (settings != nullptr)
    {
        settings->setValue (key, value);
        settings->saveIfNeeded();
    }
}
