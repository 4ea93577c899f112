#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    // A pseudo-terminal whose far end the child gets as its stderr.
    class PseudoTerminal
    {
    public:
        PseudoTerminal()
        {
            controller = posix_openpt (O_RDWR | O_NOCTTY);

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
            fcntl (controller, F_SETFL, fcntl (controller, F_GETFL) | O_NONBLOCK);
            juce::MemoryOutputStream text;
            char buffer[4096];

            for (;;)
            {
                const auto bytesRead = read (controller, buffer, sizeof (buffer));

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

    juce::File temporaryCapture (const char* name)
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, ".txt", false);
    }
}

namespace ToolProcess
{
    Result runRenderTool (const juce::StringArray& arguments, ErrorStream errorStream)
    {
        return runRenderTool (arguments, Options { errorStream, {}, std::nullopt });
    }

    Result runRenderTool (const juce::StringArray& arguments, const Options& options)
    {
        const auto errorStream = options.errorStream;
        std::vector<std::string> argumentStorage { BRACKWATER_RENDER_TOOL };

        for (const auto& argument : arguments)
            argumentStorage.push_back (argument.toStdString());

        std::vector<char*> argv;

        for (auto& argument : argumentStorage)
            argv.push_back (argument.data());

        argv.push_back (nullptr);

        const auto outputCapture = temporaryCapture ("brackwater-render-stdout");
        const auto errorCapture = temporaryCapture ("brackwater-render-stderr");
        PseudoTerminal terminal;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outputCapture.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);

        if (errorStream == ErrorStream::terminal)
            posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, terminal.path(), O_RDWR | O_NOCTTY, 0);
        else
            posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errorCapture.getFullPathName().toRawUTF8(),
                                              O_WRONLY | O_CREAT | O_TRUNC, 0644);

        if (options.workingDirectory != juce::File())
            posix_spawn_file_actions_addchdir_np (&actions, options.workingDirectory.getFullPathName().toRawUTF8());

        const auto environment = environmentWith (options.home);
        std::vector<char*> envp;

        for (const auto& variable : environment)
            envp.push_back (const_cast<char*> (variable.c_str()));

        envp.push_back (nullptr);

        Result result;
        pid_t child = 0;
        const auto spawned = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy (&actions);

        if (spawned != 0)
        {
            ADD_FAILURE() << "cannot start " << argv[0];
            return result;
        }

        int status = 0;
        waitpid (child, &status, 0);
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        result.standardOutput = outputCapture.loadFileAsString();
        result.standardError = errorStream == ErrorStream::terminal ? terminal.readAll() : errorCapture.loadFileAsString();

        outputCapture.deleteFile();
        errorCapture.deleteFile();
        return result;
    }
}
