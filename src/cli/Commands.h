#pragma once
// The commands, one file each.

#include "archive/Doubles.h"
#include "cli/Command.h"

#include <optional>

namespace Cli {

const Command& CountCommand();
const Command& ShowCommand();
const Command& SearchCommand();
const Command& ExportCommand();
const Command& CheckCommand();
const Command& VerifyCommand();
const Command& ImportCommand();
const Command& CopiesCommand();
const Command& EraseCommand();
const Command& SyncCommand();

// The archive's cards as the import's doubles look them up (import, sync
// receive); a missing archive has none (the import makes it, as a first save
// does). None when the archive cannot be read, the failure told.
std::optional<Doubles::Index> ArchiveDoubles(Context& context);

} // namespace Cli
