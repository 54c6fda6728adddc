// The English texts of the program's string table. Numbers are fixed: language packs, message
// boxes and other modules address texts by them.
#include "LocalizationManager.h"

namespace {

// Must stay sorted by ascending id, with each id once: LoadStringA finds texts with lower_bound
// and Compare with binary_search. Gaps in the numbering are fine. The printf conversions in each
// text form the signature that a pack's translation must reproduce exactly, or Compare reports it
// under Format. Texts are identified only by number in packs, so renumbering an entry changes
// which translation it receives.
const LOCALIZED_STRING_DESC g_english[] = {
    {1, "Failed to compile %s skin!"},
    {2, "%s skin has been successfully decompiled!"},
    {3, "Failed to decompile %s skin!"},
    {4, "Failed to load %s skin!"},
    {7, "Some components of Quorvane are missing or corrupted. Please reinstall the application."},
    {8, "Failed to load %s skin, reverting to default skin!"},
    {9, "Unsupported %s skin file format!"},
    {10, "Your current system state has been used to build Hardware Emulation Layer. The application will "
         "function through HEL after the next restart."},
    {11, "I2C dump has been saved to the application folder."},
    {12, "Failed to save I2C dump to the application folder."},
    {13, "Failed to initialize main window with %s skin, reverting to default skin!"},
    {14, "Failed to initialize main window!"},
    {20, "%-20s : %s"},
    {49, "Profile %d applied"},
    {70, "There is no new version available at this time. Currently installed version is up to date."},
    {71, "New version of %s is available: v%s.\nDo you want to open the download page now?"},
    {72, "Cannot retrieve update information from the update server!"},
    {73, "Cannot establish connection with the update server!"},
    {79, "Resource file copy has been successfully saved to %s!"},
    {80, "Failed to save resource file copy to %s!"},
    {86, "cannot open internet connection"},
    {95, "%s skin has been successfully compiled!"},
    {96, "Beta %d"},
    {98, "Screenshot captured"},
    {103, "External profile applied"},
    {104, "cannot open server connection"},
    {105, "cannot open HTTP request"},
    {106, "cannot send HTTP request"},
    {107, "cannot query HTTP info"},
    {108, "proxy authentification required"},
    {109, "cannot read file"},
    {110, "unknown reason %d"},
    {111, "Reason : %s, error code %d"},
    {126, "Clock limits have been extended. Please reboot the PC in order to apply the changes."},
    {127, "Clock limits have been restored. Please reboot the PC in order to apply the changes."},
    {128, "It is strongly recommended to reboot the PC in order to detect default settings properly. Do you "
          "want to reboot it right now? Answer NO to detect default settings without rebooting the PC."},
    {159, "The statistics server has been installed. Quorvane must be restarted to use it. Do you want to "
          "close Quorvane now?"},
    {176, "Reason: failed to load %s"},
    {199, "Begin FPS recording "},
    {200, "End FPS recording"},
    {205, "Monitoring settings"},
    {207, "Built-in"},
    {263, "No description is available for this plug-in."},
    {265, "External profile loaded"},
    {601, "%s started: profile %d applied"},
    {602, "%s ended: previous settings restored"},
    {603, "Application profile: %s, profile %d"},
    {604, "%s ended: profile %d applied"},
};

} // namespace

// The count comes from the array size at compile time. pCount may be null when only the table
// pointer is wanted.
const LOCALIZED_STRING_DESC* GetEnglishStrings(unsigned int* pCount) {
    if (pCount)
        *pCount = sizeof(g_english) / sizeof(g_english[0]);
    return g_english;
}
