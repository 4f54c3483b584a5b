#pragma once

// varn-cli find: the set finder on the catalogue, its sets written out as they come, so that an
// answer of any size streams with flat memory; and varn-cli extra, the skills its sets can add.

#include <functional>
#include <string_view>

#include "catalogue/armor_piece.h"
#include "cli/command_line.h"
#include "finder/finder.h"

namespace varn::cli {

struct CommandOutput;

// Takes the next bytes of standard output; false when they could not be written.
using OutputStream = std::function<bool(std::string_view bytes)>;

// Runs find on the loaded catalogue. A row that the part does not have under the filters is wrong
// usage (status 2), found only now that the catalogue is read; nothing is written then. A search
// that fails (memory, threads) is status 1 with the reason on standard error. `control` sets the
// counting threads and the finder's test seams.
CommandOutput runFind(const GameCatalogue& catalogue, const Invocation& invocation, const OutputStream& out,
    const finder::SearchControl& control = {});

// Runs extra: the count of find's search, then every other skill system's most points. A search
// that fails is status 1 with the reason, as for find.
CommandOutput runExtra(const GameCatalogue& catalogue, const Invocation& invocation, const OutputStream& out,
    const finder::SearchControl& control = {});

} // namespace varn::cli
