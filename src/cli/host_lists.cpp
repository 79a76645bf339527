// The host's lists given to a command as files.
#include "cli/host_lists.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "cli/checks.h"

namespace zephrin::cli {
namespace {

// The text of a settings file as a host would set it: without the line end(s)
// an editor leaves at its end. False when the file cannot be read.
bool ReadSettingFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  // A byte order mark is how an editor saved the file, not part of the list
  // a host would send (whose first word names its kind).
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return true;
}

}  // namespace

void AddHostListOptions(CLI::App& cmd, HostLists& o) {
  cmd.add_option("--jurisdictions", o.jurisdictionFiles,
                 "A jurisdiction list file (\"state,...\", \"logic,...\", \"ti,...\" or \"prov,...\"); repeatable.")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(ReadableFile());
  cmd.add_option("--category-types", o.categoryTypesFile, "A file holding the comma-separated category types.")
      ->check(ReadableFile());
  cmd.add_option("--country-jurisdictions", o.countryJurisdictionsFile,
                 "A file holding the country's jurisdictions as XML.")
      ->check(ReadableFile());
  cmd.add_option("--country", o.country, "The country of operation: ID,ABBREV,NAME.")
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            const auto first = value.find(',');
            if (first == std::string::npos || value.find(',', first + 1) == std::string::npos)
              return "--country takes ID,ABBREV,NAME (not \"" + value + "\")";
            return {};
          },
          "ID,ABBREV,NAME"));
}

std::optional<Refusal> ApplyHostLists(const HostLists& o, CxmlWrapper& service) {
  std::vector<std::pair<std::string, Status (CxmlWrapper::*)(std::string_view)>> settings;
  for (const std::string& file : o.jurisdictionFiles)
    settings.emplace_back(file, &CxmlWrapper::FillJurisdictionCaptions);
  if (!o.categoryTypesFile.empty()) settings.emplace_back(o.categoryTypesFile, &CxmlWrapper::PutCategoryTypes);
  if (!o.countryJurisdictionsFile.empty())
    settings.emplace_back(o.countryJurisdictionsFile, &CxmlWrapper::SetCountryJurisdictions);
  for (const auto& [file, set] : settings) {
    std::string text;
    if (!ReadSettingFile(file, text)) return Refusal{1, "cannot read " + file};
    // The engine reads on past a country list that does not parse, without
    // the identifiers the list was given for: refused here, the user knows.
    if (set == &CxmlWrapper::SetCountryJurisdictions) {
      if (auto problem = XmlProblem(text))
        return Refusal{2, "--country-jurisdictions: " + file + " is not an XML document (" + *problem + ")"};
    }
    (void)(service.*set)(text);
  }
  if (!o.country.empty()) {
    const auto first = o.country.find(',');
    const auto second = o.country.find(',', first + 1);
    service.SetCountryOfOperation(o.country.substr(0, first), o.country.substr(first + 1, second - first - 1),
                                  o.country.substr(second + 1));
  }
  return std::nullopt;
}

}  // namespace zephrin::cli
