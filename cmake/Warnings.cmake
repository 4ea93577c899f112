# The warnings every target of our own is held to, as errors. JUCE's own code is not. Included
# by the project and by the engine's own build for other processors (tests/engine-only).
add_library(brackwater_warnings INTERFACE)
target_compile_options(brackwater_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion -Werror)
