#pragma once

// A desktop with no one to ask: the file dialogs are always cancelled, messages go nowhere and
// nothing is opened or copied, and no window opens. For callers that hand the window known paths (varn-cli,
// benchmarks, fuzzing) and read the outcome themselves.

#include "window/platform.h"

namespace varn {

class HeadlessPlatform : public Platform {
public:
    std::optional<std::string> askSaveSetPath() override { return std::nullopt; }
    std::optional<std::string> askOpenSetPath() override { return std::nullopt; }
    void showFileError(const std::string&) override { }
    void showInformation(const std::string&) override { }
    bool openDocument(const std::string&) override { return false; }
    void openSetFinder() override { }
    void showMaterialList(const MaterialList&) override { }
    void copyToClipboard(const std::string&) override { }
};

} // namespace varn
