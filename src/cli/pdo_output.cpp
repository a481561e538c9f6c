/*
 * Renders PDO tables for ntbctl in two forms. The text form prints a grid per direction: a header
 * row, then one row per defined PDO, with columns padded to the widest cell. The JSON form holds
 * arrays of every stored record plus the direction counts. PdoTablesText prints Receive, then
 * Transmit, through PrintGrid. AddPdoTablesJson adds its fields to an object the caller owns.
 */
#include "pdo_output.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <vector>

namespace ntb::cli {
namespace {

constexpr std::array<std::string_view, 13> kHeaders = {
    "PDO NO.",   "COB-ID (Hex)", "Transmission Type", "Inhibit Time", "Event Timer", "Mapping 0", "Mapping 1",
    "Mapping 2", "Mapping 3",    "Mapping 4",         "Mapping 5",    "Mapping 6",   "Mapping 7"};

void PrintGrid(std::ostringstream& out, const PdoTables& tables, PdoDirection direction) {
  std::vector<std::array<std::string, 13>> rows;
  std::array<std::string, 13> header;
  std::ranges::copy(kHeaders, header.begin());
  rows.push_back(header);
  const auto& pdos = tables.pdos(direction);
  // Rows stop at the direction's count and also at the stored records, so a count above the list
  // size never reads past it.
  for (std::size_t i = 0; i < tables.count(direction) && i < pdos.size(); ++i) {
    const PdoDefinition& pdo = pdos[i];
    std::array<std::string, 13> row;
    row[0] = std::to_string(i + 1);
    row[1] = FormatCobIdHex(pdo);
    // An out-of-range transmission type index leaves the cell empty rather than failing.
    row[2] = pdo.transmissionTypeIndex < tables.transmissionTypeNames.size()
                 ? tables.transmissionTypeNames[pdo.transmissionTypeIndex]
                 : "";
    row[3] = std::to_string(pdo.inhibitTime);
    row[4] = std::to_string(pdo.eventTimer);
    for (std::size_t k = 0; k < kMappingSlotsPerPdo; ++k) row[5 + k] = MappingCellText(pdo, k);
    rows.push_back(row);
  }
  std::array<std::size_t, 13> widths{};
  for (const auto& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // Every column but the last is padded to its widest cell plus two spaces. For example,
      // header "PDO NO." sets width 7, so cell "1" gets 7 - 1 + 2 = 8 spaces. The last column is
      // not padded, so lines end without trailing blanks.
      if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
    }
    out << line << "\n";
  }
}

nlohmann::ordered_json PdoJson(const PdoDefinition& pdo) {
  nlohmann::ordered_json j;
  j["cobId"] = pdo.cobId;
  j["transmissionTypeIndex"] = pdo.transmissionTypeIndex;
  j["mappedCount"] = pdo.mappedCount;
  j["inhibitTime"] = pdo.inhibitTime;
  j["eventTimer"] = pdo.eventTimer;
  j["mapping"] = pdo.mapping;
  j["mappingSlot"] = pdo.mappingSlot;
  j["mappingChannels"] = pdo.mappingChannels;
  return j;
}

}  // namespace

std::string PdoTablesText(const PdoTables& tables) {
  std::ostringstream out;
  out << "Receive PDO\n";
  PrintGrid(out, tables, PdoDirection::Receive);
  out << "\nTransmit PDO\n";
  PrintGrid(out, tables, PdoDirection::Transmit);
  return out.str();
}

void AddPdoTablesJson(nlohmann::ordered_json& out, const PdoTables& tables) {
  // Unlike the grid, the JSON lists every stored record whatever the counts are, so readers need
  // the two count fields to know which records are in use.
  auto all = [](const auto& pdos) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PdoDefinition& pdo : pdos) list.push_back(PdoJson(pdo));
    return list;
  };
  out["receivePdos"] = all(tables.receivePdos);
  out["transmitPdos"] = all(tables.transmitPdos);
  out["receivePdoCount"] = tables.receivePdoCount;
  out["transmitPdoCount"] = tables.transmitPdoCount;
}

}  // namespace ntb::cli
