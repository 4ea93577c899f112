/*
 * Puts the processor's editor into the host's window and carries its changes back to the host. Two
 * threads meet here: the editor lives on the message thread, while the host calls the constructor,
 * idle and resizeTo from its own. Parameter changes queue up in pending on the message thread, and
 * idle hands them to the host; the editor's size takes the same route through editorSize.
 * pendingMutex guards both.
 */
#include "lv2/EditorUi.h"

#include <cmath>

EditorUi::EditorUi (PluginInstance& pluginInstance, const Host& hostIn)
    : instance (pluginInstance),
      host (hostIn)
{
    MessageThread::run ([this] {
        auto& processor = instance.getProcessor();
        editor.reset (processor.createEditorIfNeeded());

        // Without an editor the window stays null and the size empty, so the host is never asked
        // to resize.
        if (editor == nullptr)
            return;

        editor->setVisible (true);
        editor->addToDesktop (0, host.parentWindow);
        window = editor->getWindowHandle();
        editorSize = editor->getLocalBounds();
        processor.addListener (this);
    });

    sendSizeIfChanged();
}

EditorUi::~EditorUi()
{
    MessageThread::run ([this] {
        instance.getProcessor().removeListener (this);
        editor.reset();
    });
}

// Called on the message thread, for the editor's changes and for the values the plug-in took
// from their ports, which the host already holds.
void EditorUi::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    const auto* port = instance.portOfParameter (parameterIndex);

    if (port == nullptr)
        return;

    const auto& parameter = *instance.getProcessor().getParameters()[parameterIndex];
    const auto value = PortLayout::plainFor (parameter, newValue);
    // Port numbers count the fixed ports first: port firstParameter + 2 is slot 2 here.
    const auto fromPort = instance.valueTakenFromPort (port->index - PortLayout::firstParameter);

    // The port's value makes the round trip through the normalised range, so that it is rounded as
    // the parameter's was before the two are compared. NaN means no value was taken from the port
    // yet, so the change is sent.
    if (std::isfinite (fromPort) && PortLayout::plainFor (parameter, PortLayout::normalisedFor (parameter, fromPort)) == value)
        return;

    const std::lock_guard<std::mutex> lock (pendingMutex);
    pending.push_back ({ port->index, value });
}

void EditorUi::idle()
{
    std::vector<PortWrite> writes;

    {
        const std::lock_guard<std::mutex> lock (pendingMutex);
        // Swapped out under the lock, so that the host's write function is called without it and
        // the message thread never waits for the host.
        writes.swap (pending);
    }

    for (const auto& write : writes)
        host.write (host.controller, write.port, sizeof (float), 0, &write.value);

    MessageThread::run ([this] {
        if (editor == nullptr)
            return;

        const std::lock_guard<std::mutex> lock (pendingMutex);
        editorSize = editor->getLocalBounds();
    });

    sendSizeIfChanged();
    eventWaker.wake (window);
}

void EditorUi::sendSizeIfChanged()
{
    juce::Rectangle<int> size;

    {
        const std::lock_guard<std::mutex> lock (pendingMutex);
        size = editorSize;
    }

    if (host.resize == nullptr || size.isEmpty() || size == sizeSent)
        return;

    // Noted before the call, so that a host which calls idle from inside ui_resize is not sent the
    // same size again.
    sizeSent = size;
    host.resize->ui_resize (host.resize->handle, size.getWidth(), size.getHeight());
}

void EditorUi::resizeTo (int width, int height)
{
    MessageThread::run ([this, width, height] {
        // The editor's constrainer may settle on another size than the one asked for; the next
        // idle then reports the real one.
        if (editor != nullptr)
            editor->setBoundsConstrained (editor->getBounds().withSize (width, height));
    });
}
