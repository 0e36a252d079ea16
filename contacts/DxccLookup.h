#pragma once
// What the contact export needs of the DXCC entity snapshot that the reference data publishes each time
// its prefix list load ends: the continent of an entity. The reference data (or whoever owns it)
// installs the lookup; until then the snapshot counts as not loaded.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zm {

// nullopt: no snapshot yet. Otherwise the entity's continent, empty when the snapshot has no such entity.
using DxccContinentLookup = std::function<std::optional<QString>(int dxccId)>;

// Installs (or, with an empty function, removes) the process-wide lookup. Callable from any thread.
void setDxccContinentLookup(DxccContinentLookup lookup);
std::shared_ptr<const DxccContinentLookup> dxccContinentLookup();

// getContinentForDXCC through the process-wide lookup; nullopt (logged "getContinentForDXCC:Not Loaded")
// when there is no snapshot.
std::optional<QString> getContinentForDXCC(int dxccId);
std::optional<QString> getContinentForDXCC(int dxccId, const DxccContinentLookup* lookup);

}  // namespace zm
