// brevanta-cloud's command line for push messaging: the service's push limits, and the operator's
// `push` command, which writes a message into a data folder's store; a service running on that folder
// delivers it within a fraction of a second.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cloud/push_settings.h"

namespace cloud {

struct PushCommandOptions {
  std::string data;
  // A PostgreSQL URL: the shared store instead of the folder's.
  std::string database;
  std::string from;
  std::string text;
};

void AddPushOptions(CLI::App& app, PushSettings& settings);
// The `push` subcommand; `options.data` is its default data folder.
CLI::App* AddPushCommand(CLI::App& app, PushCommandOptions& options);
// Exit status: 0 when the message is stored, 1 when it could not be, 2 when it may not be sent.
int RunPushCommand(const PushCommandOptions& options);

}  // namespace cloud
