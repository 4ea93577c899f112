/*
 * Runs the render tool as a child process and hands back its exit code, its output and its peak
 * memory. The Started constructor prepares the child's streams, folder and environment and spawns
 * it, then finish() waits for it, reads the captures and deletes them. Output goes to temporary
 * files or a pseudo-terminal, so it is read after the child has exited, not while it runs. Both
 * halves share the Child struct, whose process id is 0 when there is nothing to wait for. Standard
 * input that goes through a pipe is written by a separate thread, so the constructor can return
 * while the child is still reading.
 */
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace
{
    // A pseudo-terminal whose far end the child gets as its stderr.
    class PseudoTerminal
    {
    public:
        PseudoTerminal()
        {
            // O_NOCTTY keeps the new terminal from becoming this process's controlling terminal.
            controller = posix_openpt (O_RDWR | O_NOCTTY);

            // The far end cannot be opened until it is granted and unlocked. If a step fails the
            // path stays empty, and the child's open of it fails too.
            if (controller >= 0 && grantpt (controller) == 0 && unlockpt (controller) == 0)
                terminalPath = ptsname (controller);
        }

        ~PseudoTerminal()
        {
            if (controller >= 0)
                close (controller);
        }

        const char* path() const { return terminalPath.toRawUTF8(); }

        // All the child wrote; its end is closed once it has exited.
        juce::String readAll()
        {
            // Without O_NONBLOCK, read would wait for more text if some other process still held
            // the far end open.
            fcntl (controller, F_SETFL, fcntl (controller, F_GETFL) | O_NONBLOCK);
            juce::MemoryOutputStream text;
            char buffer[4096];

            for (;;)
            {
                const auto bytesRead = read (controller, buffer, sizeof (buffer));

                // Once the buffered text is drained, read fails, with EIO if the far end is closed
                // or EAGAIN if it is still open. Either one ends the text here.
                if (bytesRead <= 0)
                    break;

                text.write (buffer, (size_t) bytesRead);
            }

            return text.toString();
        }

    private:
        int controller = -1;
        juce::String terminalPath;
    };

    // This process's environment, with HOME and the XDG folders moved into another home.
    std::vector<std::string> environmentWith (const std::optional<juce::File>& home)
    {
        std::vector<std::string> variables;

        for (auto** variable = environ; *variable != nullptr; ++variable)
        {
            const std::string text (*variable);
            // Matches XDG_CONFIG_HOME and XDG_CACHE_HOME, for example, but not XDG_RUNTIME_DIR.
            // The inherited values have to go, not just be followed by new ones, because a lookup
            // usually takes the first match.
            const auto isHomeVariable = text.rfind ("HOME=", 0) == 0
                                        || (text.rfind ("XDG_", 0) == 0 && text.find ("_HOME=") != std::string::npos);

            if (! (home.has_value() && isHomeVariable))
                variables.push_back (text);
        }

        if (home.has_value())
        {
            const auto path = home->getFullPathName().toStdString();
            variables.push_back ("HOME=" + path);
            variables.push_back ("XDG_CONFIG_HOME=" + path + "/.config");
            variables.push_back ("XDG_DATA_HOME=" + path + "/.local/share");
        }

        return variables;
    }

    // Named after this test process too: test programs that CTest runs side by side would
    // otherwise pick the same free name at the same moment and capture into one file.
    juce::File temporaryCapture (const char* name)
    {
        // This picks a name without creating the file. The child creates it when its streams are
        // opened, so a later capture in this process then finds that name taken.
        return juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getNonexistentChildFile (juce::String (name) + "-" + juce::String ((int) getpid()), ".txt", false);
    }
}

namespace ToolProcess
{
    struct Started::Child
    {
        pid_t id = 0;
        ErrorStream errorStream = ErrorStream::file;
        juce::File outputCapture = temporaryCapture ("brackwater-render-stdout");
        juce::File errorCapture = temporaryCapture ("brackwater-render-stderr");
        PseudoTerminal terminal;
        std::thread feeder; // writes standardInput into the pipe the child reads
    };

    // Feeds the file into the pipe and closes it, as cat does; stops early when the reader goes.
    void feed (juce::File source, int pipe)
    {
        // A pipe holds a limited amount, so write can block until the child reads; that is why
        // this runs on its own thread. A write may also take part of what it is given: if 65536 of
        // 100000 bytes went, the next call would offer the remaining 34464.
        juce::MemoryBlock bytes;
        source.loadFileAsData (bytes);
        const auto* data = static_cast<const char*> (bytes.getData());

        for (size_t done = 0; done < bytes.getSize();)
        {
            const auto written = write (pipe, data + done, bytes.getSize() - done);

            if (written <= 0)
                break;

            done += (size_t) written;
        }

        // The child sees the end of its input when the last write end closes, and this is that
        // one.
        close (pipe);
    }

    Started::Started (const juce::StringArray& arguments, const Options& options)
        : child (std::make_unique<Child>())
    {
        child->errorStream = options.errorStream;
        std::vector<std::string> argumentStorage { BRACKWATER_RENDER_TOOL };

        for (const auto& argument : arguments)
            argumentStorage.push_back (argument.toStdString());

        // These pointers lead into argumentStorage, which must not grow or go away before the
        // spawn; growing it could move the strings.
        std::vector<char*> argv;

        for (auto& argument : argumentStorage)
            argv.push_back (argument.data());

        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        int pipeEnds[2] { -1, -1 };

        // O_CLOEXEC keeps the child from inheriting the write end, which would stop it from ever
        // seeing the end of its input. The dup2 copy on standard input does not carry that flag.
        // Without a file to feed, or if the pipe cannot be made, the input is opened directly.
        if (options.standardInputThroughAPipe && options.standardInput.has_value() && pipe2 (pipeEnds, O_CLOEXEC) == 0)
            posix_spawn_file_actions_adddup2 (&actions, pipeEnds[0], STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen (&actions, STDIN_FILENO,
                                              options.standardInput.has_value() ? options.standardInput->getFullPathName().toRawUTF8() : "/dev/null",
                                              O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO,
                                          options.standardOutput.value_or (child->outputCapture).getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);

        if (options.errorStream == ErrorStream::terminal)
            posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, child->terminal.path(), O_RDWR | O_NOCTTY, 0);
        else
            posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, child->errorCapture.getFullPathName().toRawUTF8(),
                                              O_WRONLY | O_CREAT | O_TRUNC, 0644);

        if (options.workingDirectory != juce::File())
            posix_spawn_file_actions_addchdir_np (&actions, options.workingDirectory.getFullPathName().toRawUTF8());

        const auto environment = environmentWith (options.home);
        std::vector<char*> envp;

        for (const auto& variable : environment)
            envp.push_back (const_cast<char*> (variable.c_str()));

        envp.push_back (nullptr);

        // posix_spawn does not search PATH, and the file actions run before the tool is executed,
        // so a relative tool path would be looked up from the new working directory.
        const auto spawned = posix_spawn (&child->id, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy (&actions);

        if (pipeEnds[0] >= 0)
        {
            // The child has its own copy of the read end. If this one stayed open, the feeder
            // could block forever on a full pipe after the child had gone.
            close (pipeEnds[0]);
            child->feeder = std::thread (feed, *options.standardInput, pipeEnds[1]);
        }

        if (spawned != 0)
        {
            ADD_FAILURE() << "cannot start " << argv[0];
            // After a failed spawn the id's value is unspecified; 0 makes finish() return a
            // default Result, with exit code -1.
            child->id = 0;
        }
    }

    Started::~Started()
    {
        // An unfinished child is waited for, not killed, so this blocks until it exits.
        if (child->id != 0)
            finish();
    }

    pid_t Started::getProcessId() const
    {
        return child->id;
    }

    Result Started::finish()
    {
        Result result;

        if (child->id == 0)
            return result;

        int status = 0;
        struct rusage usage
        {};

        // The id is cleared as it is used, so a second finish() or the destructor does not wait
        // again. wait4 reports the usage of this one child, where getrusage would give the largest
        // among those waited for so far.
        wait4 (std::exchange (child->id, 0), &status, 0, &usage);

        if (child->feeder.joinable())
            child->feeder.join();
        // A child ended by SIGKILL, signal 9, gives 137, as a shell reports it.
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        result.peakResidentKilobytes = usage.ru_maxrss;
        // Empty when the caller named its own output file, since the capture was then never
        // created.
        result.standardOutput = child->outputCapture.loadFileAsString();
        result.standardError = child->errorStream == ErrorStream::terminal ? child->terminal.readAll()
                                                                           : child->errorCapture.loadFileAsString();

        child->outputCapture.deleteFile();
        child->errorCapture.deleteFile();
        return result;
    }

    Result runRenderTool (const juce::StringArray& arguments, ErrorStream errorStream)
    {
        return runRenderTool (arguments, Options { errorStream, {}, std::nullopt, std::nullopt, std::nullopt });
    }

    Result runRenderTool (const juce::StringArray& arguments, const Options& options)
    {
        return Started (arguments, options).finish();
    }
}
