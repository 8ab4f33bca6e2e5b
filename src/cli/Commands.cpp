/*
 * Builds the list of subcommands, each one a new object owned by the returned vector; the order of
 * the push_back calls is the order the overview shows.
 */
#include "cli/Commands.h"

#include "cli/CsvCommands.h"
#include "cli/MediaCommands.h"
#include "cli/PictureCommands.h"

std::vector<std::unique_ptr<Command>> cliCommands()
{
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(std::make_unique<ImageScanCommand>());
    commands.push_back(std::make_unique<ResolutionCommand>());
    commands.push_back(std::make_unique<MediaScanCommand>());
    commands.push_back(std::make_unique<DiscScanCommand>());
    commands.push_back(std::make_unique<ExportCommand>());
    commands.push_back(std::make_unique<ImportCommand>());
    return commands;
}
