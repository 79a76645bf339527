// The host's lists a read may need (jurisdictions, category types, the
// country's jurisdictions and the country of operation), given to the read
// and review commands as files, and set on the service as a host sets them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "service/xml_wrapper.h"

namespace zephrin::cli {

// A request refused before the read: the line to print and the exit status.
struct Refusal {
  int exitCode;
  std::string text;
};

struct HostLists {
  std::vector<std::string> jurisdictionFiles;
  std::string categoryTypesFile, countryJurisdictionsFile, country;
};

void AddHostListOptions(CLI::App& cmd, HostLists& lists);

// Sets each list on `service`, each file's text as the host would send it.
std::optional<Refusal> ApplyHostLists(const HostLists& lists, CxmlWrapper& service);

}  // namespace zephrin::cli
