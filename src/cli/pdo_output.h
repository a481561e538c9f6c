#pragma once
// The PDO tables as ntbctl prints them: as the PDO viewer's grid, and as JSON.

#include <string>

#include <nlohmann/json.hpp>

#include "ntb/canopen/pdo_definitions.h"

namespace ntb::cli {

// Both directions as the viewer's grid: "PDO NO.", "COB-ID (Hex)", ... "Mapping 7".
std::string PdoTablesText(const PdoTables& tables);

// Adds receivePdos, transmitPdos (all 16 records each) and the two counts.
void AddPdoTablesJson(nlohmann::ordered_json& out, const PdoTables& tables);

}  // namespace ntb::cli
