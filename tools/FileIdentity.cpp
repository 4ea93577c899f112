#include "FileIdentity.h"

#include "HostError.h"

#include <sys/stat.h>

#include <optional>

namespace
{
    struct Identity
    {
        dev_t device;
        ino_t inode;
        juce::String nameInFolder; // empty for a file that exists

        bool operator== (const Identity& other) const
        {
            return device == other.device && inode == other.inode && nameInFolder == other.nameInFolder;
        }
    };

    std::optional<Identity> existingIdentity (const juce::File& file)
    {
        struct stat status
        {};

        // stat follows symbolic links, so a link and its target share one identity.
        if (stat (file.getFullPathName().toRawUTF8(), &status) != 0)
            return std::nullopt;

        return Identity { status.st_dev, status.st_ino, {} };
    }

    // A file that does not exist yet is known by its folder and its name in that folder.
    std::optional<Identity> identityOf (const juce::File& file)
    {
        if (auto identity = existingIdentity (file))
            return identity;

        auto folder = existingIdentity (file.getParentDirectory());

        if (! folder.has_value())
            return std::nullopt;

        folder->nameInFolder = file.getFileName();
        return folder;
    }
}

namespace FileIdentity
{
    bool sameFile (const juce::File& first, const juce::File& second)
    {
        if (first == second)
            return true;

        const auto a = identityOf (first);
        const auto b = identityOf (second);
        return a.has_value() && b.has_value() && *a == *b;
    }

    void requireDistinct (const std::vector<NamedPath>& paths)
    {
        for (size_t i = 0; i < paths.size(); ++i)
            for (size_t j = i + 1; j < paths.size(); ++j)
                if (sameFile (paths[i].file, paths[j].file))
                    throw HostError (paths[i].role + " and " + paths[j].role + " are the same file ("
                                     + paths[j].file.getFullPathName() + "); nothing was written");
    }
}
