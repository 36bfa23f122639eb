// Plugs the setup windows into the main window's commands.
#pragma once

namespace zuna {
void registerSetupCommands();
}
