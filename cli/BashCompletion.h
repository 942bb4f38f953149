#pragma once

#include "cli/Command.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The bash completion script of ostrevale-cli, written from the list of
// commands: their names, options, option values and positional arguments.
namespace BashCompletion {

QString Script(const std::vector<std::unique_ptr<Command>> &commands);

// Prints the script for `ostrevale-cli --completion bash` (not in the overview: the
// build writes the installed completion script with it) and says so; false for
// any other arguments, and always on Windows, which has no bash to complete for.
bool Answer(const QStringList &arguments);

} // namespace BashCompletion
