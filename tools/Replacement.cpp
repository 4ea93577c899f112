/*
 * Holds a render in a temporary file until it is complete, then puts it in place in one step. For
 * a named target the constructor also runs existingMode, which refuses an unsuitable target and
 * remembers the permissions to restore. The caller finishes writing the file from getFileToWrite
 * before calling commit, which renames it over the target or copies its bytes to standard output.
 */
#include "Replacement.h"

#include "HostError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
    constexpr mode_t permissionBits = 07777;

    juce::String octal (mode_t mode)
    {
        return juce::String::formatted ("%03o", (unsigned int) mode);
    }

    std::optional<mode_t> existingMode (const juce::File& target)
    {
        const auto path = target.getFullPathName();

        if (! target.getParentDirectory().isDirectory())
            throw HostError ("cannot write " + path + ": there is no folder " + target.getParentDirectory().getFullPathName());

        if (target.isDirectory())
            throw HostError ("cannot write " + path + ": it is a folder");

        struct stat status
        {};

        // No result here means a new file, and the empty value makes commit leave the temporary
        // file's own mode alone.
        if (stat (path.toRawUTF8(), &status) != 0)
            return std::nullopt;

        // The owner bit is tested separately because access normally lets root write whatever the
        // mode says.
        if ((status.st_mode & S_IWUSR) == 0 || access (path.toRawUTF8(), W_OK) != 0)
            throw HostError ("will not replace " + path + ": it is write-protected (mode " + octal (status.st_mode & permissionBits)
                             + "); make it writable or choose another name");

        return status.st_mode & permissionBits;
    }
}

Replacement::Replacement (const juce::File& targetFile)
    : target (targetFile),
      temporary (targetFile, juce::TemporaryFile::useHiddenFile),
      modeToKeep (existingMode (targetFile))
{
}

Replacement::Replacement (StandardOutput)
    : temporary (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brackwater-render"),
                 juce::TemporaryFile::useHiddenFile)
{
}

juce::String Replacement::describeTarget() const
{
    return target.has_value() ? target->getFullPathName() : juce::String ("standard output");
}

void Replacement::commit()
{
    if (! target.has_value())
        return copyToStandardOutput();

    const auto written = temporary.getFile().getFullPathName();

    // Set before the rename, so the new file never appears under the target's name with different
    // permissions.
    if (modeToKeep.has_value() && chmod (written.toRawUTF8(), *modeToKeep) != 0)
        throw HostError ("cannot keep the permissions of " + describeTarget() + ": " + juce::String (std::strerror (errno)));

    // The hidden file lies in the target's own folder because rename cannot move a file between
    // file systems.
    if (std::rename (written.toRawUTF8(), target->getFullPathName().toRawUTF8()) != 0)
        throw HostError ("cannot write " + describeTarget() + ": " + juce::String (std::strerror (errno)));
}

void Replacement::copyToStandardOutput() const
{
    juce::FileInputStream stream (temporary.getFile());
    std::vector<char> buffer (1 << 16);

    if (! stream.openedOk())
        throw HostError ("cannot read back the render for standard output: " + stream.getStatus().getErrorMessage());

    for (;;)
    {
        const auto count = stream.read (buffer.data(), (int) buffer.size());

        if (count <= 0)
            break;

        for (auto written = 0; written < count;)
        {
            // A pipe may take less than it is offered: after 4096 of 65536 bytes, the next turn
            // offers the other 61440. An interrupted call returns -1, which counts as zero bytes
            // below, so the same bytes are offered again.
            const auto result = ::write (STDOUT_FILENO, buffer.data() + written, (size_t) (count - written));

            if (result < 0 && errno != EINTR)
                throw HostError ("cannot write standard output: " + juce::String (std::strerror (errno)));

            written += (int) juce::jmax ((ssize_t) 0, result);
        }
    }
}
