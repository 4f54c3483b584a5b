#pragma once

// Services of the desktop that the window logic asks for: the file dialogs, the error box, the
// desktop's "open" action, the material list window, the clipboard and the set finder window. The
// Qt shell implements them; tests and varn-cli inject answers. Paths and messages are UTF-8, as the
// file system and the desktop use them.

#include <optional>
#include <string>

namespace varn {

struct MaterialList;

class Platform {
public:
    virtual ~Platform() = default;
    // The path the user chose, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> askSaveSetPath() = 0;
    virtual std::optional<std::string> askOpenSetPath() = 0;
    virtual void showFileError(const std::string& message) = 0;
    // A message that something was done, for the user to take note of.
    virtual void showInformation(const std::string& message) = 0;
    // Asks the desktop to open the document in its viewer; false when it could not.
    virtual bool openDocument(const std::string& path) = 0;
    // Shows the set finder window (opens it, or brings it to the front).
    virtual void openSetFinder() = 0;
    // Shows the list in a window of its own, beside the main window.
    virtual void showMaterialList(const MaterialList& list) = 0;
    virtual void copyToClipboard(const std::string& utf8) = 0;
};

} // namespace varn
