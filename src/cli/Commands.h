#pragma once
// The commands, one file each.

#include "cli/Command.h"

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

} // namespace Cli
