/*
 * Identifies and loads the program's own VST3 effects by name. A name is checked against a fixed
 * list, then mapped to a bundle path in the compiled-plug-ins folder and to the class id that VST3
 * hosting assigns it. A description counts as one of these plug-ins only when its format, name and
 * id all agree. findDescription scans the bundle through the manager's VST3 format and keeps the
 * first matching description. createInstance builds an instance from that description, so each
 * error it reports names the bundle.
 */
#include "audio/plugins/CompiledPlugins.h"
#include "base/Folders.h"

namespace
{
// Packs four characters with the first one in the top byte. Each character goes through unsigned
// char, so one with its high bit set is not sign-extended into the upper bits. Example: "ABCD"
// gives 0x41424344.
constexpr juce::uint32 fourCharCode (const char (&code)[5])
{
    return ((juce::uint32) (unsigned char) code[0] << 24) | ((juce::uint32) (unsigned char) code[1] << 16)
         | ((juce::uint32) (unsigned char) code[2] << 8) | (juce::uint32) (unsigned char) code[3];
}

// The codes set in plugins/CMakeLists.txt.
constexpr auto manufacturerCode = fourCharCode ("Sndl");
constexpr auto gainCode = fourCharCode ("Gain");
constexpr auto panCode = fourCharCode ("Pann");

// JUCE's VST3 wrapper gives the component the class id {0xABCDEF01, 0x9182FAEB,
// manufacturer, plug-in}; its VST3 hosting hashes the four words into the id.
constexpr int hostedUniqueId (juce::uint32 pluginCode)
{
    // Folds the four words as value = value * 31 + word in unsigned 32-bit arithmetic, so overflow
    // wraps. The result is reinterpreted as int and may be negative.
    juce::uint32 value = 0;
    for (auto word : { (juce::uint32) 0xABCDEF01, (juce::uint32) 0x9182FAEB, manufacturerCode, pluginCode })
        value = value * 31 + word;
    return (int) value;
}

juce::AudioPluginFormat* findVst3Format (juce::AudioPluginFormatManager& formatManager)
{
    // Returns the first registered format named "VST3", or null when the manager has none;
    // findDescription reports null as an error.
    for (auto* format : formatManager.getFormats())
        if (format->getName() == "VST3")
            return format;
    return nullptr;
}
} // namespace

const juce::StringArray& CompiledPlugins::getNames()
{
    // A function-local static, so the list is built once on first use and shared by every lookup.
    static const juce::StringArray names { "GainPlugin", "PanPlugin" };
    return names;
}

bool CompiledPlugins::isCompiledPluginName (const juce::String& name)
{
    return getNames().contains (name);
}

juce::File CompiledPlugins::getFolder()
{
    return getCompiledPluginsFolder();
}

juce::File CompiledPlugins::getBundle (const juce::String& name)
{
    return getFolder().getChildFile (name + ".vst3");
}

int CompiledPlugins::getUniqueId (const juce::String& name)
{
    // Names are matched exactly; any other name gives 0.
    if (name == "GainPlugin")
        return hostedUniqueId (gainCode);
    if (name == "PanPlugin")
        return hostedUniqueId (panCode);
    return 0;
}

bool CompiledPlugins::isCompiledPlugin (const juce::PluginDescription& description)
{
    // All three tests must hold. A VST3 description with a listed name but a different id is not
    // taken as one of the program's plug-ins.
    return description.pluginFormatName == "VST3" && isCompiledPluginName (description.name)
        && description.uniqueId == getUniqueId (description.name);
}

bool CompiledPlugins::findDescription (juce::AudioPluginFormatManager& formatManager, const juce::String& name,
                                       juce::PluginDescription& result, juce::String& error)
{
    if (! isCompiledPluginName (name))
    {
        error = "\"" + name + "\" is not one of the program's compiled plug-ins";
        return false;
    }

    // The checks run in a fixed order (name, format, bundle), and the first one that fails sets
    // the error text.
    const auto bundle = getBundle (name);
    auto* format = findVst3Format (formatManager);
    if (format == nullptr)
    {
        error = "No VST3 format to load " + bundle.getFullPathName() + " with";
        return false;
    }

    if (! bundle.isDirectory())
    {
        error = "The plug-in bundle " + bundle.getFullPathName() + " is missing";
        return false;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    // Scanning loads the bundle. A bundle may hold several classes, so each one found is checked
    // by name and id, and the first match is copied out.
    format->findAllTypesForFile (found, bundle.getFullPathName());
    for (auto* description : found)
    {
        if (isCompiledPlugin (*description) && description->name == name)
        {
            result = *description;
            return true;
        }
    }

    error = "The plug-in bundle " + bundle.getFullPathName() + " does not hold the plug-in " + name;
    return false;
}

std::unique_ptr<juce::AudioPluginInstance> CompiledPlugins::createInstance (juce::AudioPluginFormatManager& formatManager,
                                                                            const juce::String& name, double sampleRate,
                                                                            int blockSize, juce::String& error)
{
    juce::PluginDescription description;
    // On failure findDescription has already filled error, so it is passed back unchanged.
    if (! findDescription (formatManager, name, description, error))
        return nullptr;

    juce::String creationError;
    // The manager's reason goes into a separate text so the reported error can put the bundle path
    // in front of it. On success error is left untouched.
    auto instance = formatManager.createPluginInstance (description, sampleRate, blockSize, creationError);
    if (instance == nullptr)
        error = "The plug-in bundle " + getBundle (name).getFullPathName() + " could not be loaded: " + creationError;
    return instance;
}
