#include "state/PresetLibrary.h"
#include "state/PresetReading.h"
#include "state/StateDocument.h"
#include "state/StrictXmlReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <unistd.h>

#include "FactoryPresets.h"

namespace
{
    const juce::String initName { initPresetName };
    const juce::String presetPathKey { presetFolderSettingKey };

    // The longest file name Linux file systems take, in bytes.
    constexpr int longestFileName = 255;

    // Sub-folders deeper than this are not searched, whatever links lead there.
    constexpr int deepestSubFolder = 8;

    // A folder separator in a typed name stands for the dash a musician would read there.
    constexpr juce::juce_wchar separatorStandIn = '-';

    // JUCE reads the settings file with its own XML reader, which a damaged file can send into
    // an endless loop while the host loads the plug-in. One that the strict reader refuses is
    // renamed out of the way, kept for the user to look at, and the plug-in starts from its
    // defaults.
    void setAsideUnreadableSettings (const juce::File& settingsFile)
    {
        if (settingsFile.existsAsFile() && StrictXmlReader::readFile (settingsFile).document == nullptr)
            settingsFile.moveFileTo (settingsFile.getSiblingFile (settingsFile.getFileName() + ".damaged").getNonexistentSibling());
    }

    juce::Result systemFailure()
    {
        return juce::Result::fail (std::strerror (errno));
    }

    // Written with the system's own calls, so that a short write (a full disk, a file-size
    // limit) goes on until the system says why it stops.
    juce::Result writeNewFile (const juce::File& file, const char* data, size_t numBytes)
    {
        const auto handle = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (handle < 0)
            return systemFailure();

        auto result = juce::Result::ok();

        while (numBytes > 0 && result.wasOk())
        {
            const auto written = ::write (handle, data, numBytes);

            if (written > 0)
            {
                data += written;
                numBytes -= (size_t) written;
            }
            else if (written < 0 && errno != EINTR)
            {
                result = systemFailure();
            }
        }

        if (result.wasOk() && ::fsync (handle) != 0)
            result = systemFailure();

        if (::close (handle) != 0 && result.wasOk())
            result = systemFailure();

        return result;
    }

    // The text goes to a hidden temporary file beside the target, which then replaces it, so a
    // failed write never damages an older preset of that name. Its name is short, so that any
    // target name the file system takes leaves room for it.
    juce::Result replaceFileWithText (const juce::File& target, const juce::String& text)
    {
        const auto temporary = target.getSiblingFile ("." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".saving");
        auto result = writeNewFile (temporary, text.toRawUTF8(), text.getNumBytesAsUTF8());

        if (result.wasOk() && std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
            result = systemFailure();

        if (result.failed())
            temporary.deleteFile();

        return result;
    }

    // Characters no file name can hold become a dash; control characters go.
    juce::String fileNameFrom (const juce::String& typed)
    {
        juce::String name;

        for (const auto character : typed)
        {
            if (character == '/' || character == '\\')
                name += juce::String::charToString (separatorStandIn);
            else if (character >= 0x20 && character != 0x7f)
                name += juce::String::charToString (character);
        }

        return name.trim();
    }

    juce::StringArray changedCharacters (const juce::String& typed)
    {
        juce::StringArray changed;

        for (const auto character : typed)
            if (character == '/' || character == '\\')
                changed.addIfNotAlreadyThere (juce::String::charToString (character));

        return changed;
    }

    struct NaturalFileNameOrder
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFileName().compareNatural (b.getFileName(), false);
        }
    };

    juce::Array<juce::File> sortedChildren (const juce::File& folder, int whatToLookFor, const juce::String& pattern)
    {
        juce::Array<juce::File> children;

        for (const auto& child : folder.findChildFiles (whatToLookFor, false, pattern, juce::File::FollowSymlinks::yes))
            if ((whatToLookFor & juce::File::findDirectories) != 0 ? child.isDirectory() : child.existsAsFile())
                children.add (child);

        NaturalFileNameOrder order;
        children.sort (order);
        return children;
    }

    // A folder's presets, then each sub-folder's, depth first. A folder reached twice (through a
    // link) is listed once; hidden sub-folders (a file manager's trash, a version store) are not
    // searched, though hidden presets are listed.
    void collectPresets (const juce::File& folder, const juce::String& section, int depth, const juce::String& extension,
                         std::set<std::filesystem::path>& visited, juce::Array<juce::File>& files, juce::StringArray& sections)
    {
        std::error_code error;
        const auto canonical = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);

        if (error || ! visited.insert (canonical).second)
            return;

        for (const auto& file : sortedChildren (folder, juce::File::findFiles, "*" + extension))
        {
            files.add (file);
            sections.add (section);
        }

        if (depth >= deepestSubFolder)
            return;

        for (const auto& sub : sortedChildren (folder, juce::File::findDirectories | juce::File::ignoreHiddenFiles, "*"))
            collectPresets (sub, section.isEmpty() ? sub.getFileName() : section + "/" + sub.getFileName(), depth + 1, extension,
                            visited, files, sections);
    }
}

namespace
{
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
    presetSections.clearQuick();

    std::set<std::filesystem::path> visited;
    collectPresets (presetFolder, {}, 0, fileExtension, visited, presetFiles, presetSections);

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
    const auto reading = PresetReading::readFile (file, valueTreeState);
    setNotice (reading.message);

    if (! PresetReading::apply (reading, valueTreeState))
        return false;

    currentIndex = index;
    storePresetName (file.getFileNameWithoutExtension());
    return true;
}

bool PresetLibrary::loadPresetFile (const juce::File& file)
{
    refreshPresetList();

    if (const auto index = presetFiles.indexOf (file); index >= 0)
        return loadPreset (index);

    const auto reading = PresetReading::readFile (file, valueTreeState);
    setNotice (reading.message);

    if (! PresetReading::apply (reading, valueTreeState))
        return false;

    storePresetName (file.getFileNameWithoutExtension());
    return true;
}

bool PresetLibrary::loadNextPreset() { return step (1); }

bool PresetLibrary::loadPreviousPreset() { return step (-1); }

// The position moves before the load, so a file that fails to load is still passed next time.
bool PresetLibrary::step (int direction)
{
    refreshPresetList();

    if (presetNames.isEmpty())
        return false;

    const auto section = presetSections[currentIndex];
    juce::Array<int> inFolder;

    for (int i = 0; i < presetSections.size(); ++i)
        if (presetSections[i] == section)
            inFolder.add (i);

    const auto position = inFolder.indexOf (currentIndex);
    currentIndex = inFolder[(position + direction + inFolder.size()) % inFolder.size()];
    return loadPreset (currentIndex);
}

//==============================================================================
PresetLibrary::SavePlan PresetLibrary::planSave (const juce::String& typedName, const juce::File& folder) const
{
    auto typed = typedName.trim();

    if (typed.endsWithIgnoreCase (fileExtension))
        typed = typed.dropLastCharacters (fileExtension.length());

    SavePlan plan;
    plan.name = fileNameFrom (typed);
    plan.target = folder.getChildFile (plan.name + fileExtension);

    if (const auto changed = changedCharacters (typed); ! changed.isEmpty())
        plan.replacement = changed.joinIntoString (" and ") + " cannot be in a file name; saved as " + plan.name;

    const auto fileNameBytes = (int) (plan.name + fileExtension).getNumBytesAsUTF8();

    if (plan.name.isEmpty())
        plan.refusal = "Type a name for the preset";
    else if (fileNameBytes > longestFileName)
        plan.refusal = "Too long for a file name: " + juce::String (fileNameBytes - longestFileName) + " bytes over the limit";
    else
        plan.replacesExisting = plan.target.exists();

    return plan;
}

bool PresetLibrary::save (const SavePlan& plan)
{
    if (! plan.canSave())
    {
        setNotice ("Not saved: " + plan.refusal);
        return false;
    }

    const auto folder = plan.target.getParentDirectory();

    if (! folder.isDirectory())
        folder.createDirectory();

    const auto document = StateDocument::createXml (valueTreeState, plan.name);

    if (const auto written = replaceFileWithText (plan.target, document->toString()); written.failed())
    {
        setNotice ("Could not save " + plan.name + ": " + written.getErrorMessage());
        return false;
    }

    setNotice ({});
    storePresetName (plan.name);
    selectFile (plan.target);
    return true;
}

bool PresetLibrary::savePreset (juce::String name)
{
    return save (planSave (name, presetFolder));
}

void PresetLibrary::selectFile (const juce::File& file)
{
    refreshPresetList();

    if (const auto index = presetFiles.indexOf (file); index >= 0)
        currentIndex = index;
}

juce::File PresetLibrary::getSaveFolder() const
{
    if (juce::isPositiveAndBelow (currentIndex, presetFiles.size()) && presetNames[currentIndex] == getCurrentPresetName())
        return presetFiles.getReference (currentIndex).getParentDirectory();

    return presetFolder;
}

juce::String PresetLibrary::takeNotice()
{
    const std::scoped_lock lock (noticeMutex);
    return std::exchange (notice, {});
}

void PresetLibrary::setNotice (const juce::String& text)
{
    const std::scoped_lock lock (noticeMutex);
    notice = text;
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

const juce::StringArray PresetLibrary::getPresetSections() const { return presetSections; }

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
