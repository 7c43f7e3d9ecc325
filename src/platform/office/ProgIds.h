#pragma once

namespace qm::office {

// Registers "Word.Application" with the automation core: CreateObject then starts a new office
// process for each call. The Excel stand-in registers its own ProgID beside it.
void registerProgIds();

} // namespace qm::office
