#pragma once

#include "cli/Command.h"

#include <memory>
#include <vector>

// Every subcommand of ordnix-cli, in the order the overview lists them.
std::vector<std::unique_ptr<Command>> cliCommands();
