// Text forms of point constraints, their lists and regions, as the grid file
// holds them. The readers face untrusted files: every value is checked as it
// is read, and a count is checked against what the rest of the input could
// hold before any record is made.
#include "solver/PointCstr.h"

#include "base/TextInput.h"

#include <cctype>
#include <istream>
#include <ostream>
#include <streambuf>

namespace {

// Whether `count` items of at least `tokensEach` whitespace-separated
// numbers (plus `tokensExtra` more) can fit in what is left of the input:
// n tokens need at least 2n - 1 characters.
bool CountFits(std::istream& is, long long count, long long tokensEach, long long tokensExtra,
               long long& remaining) {
  remaining = RemainingChars(is);
  if (remaining < 0) return true;  // unknown: records are made only as they are read
  const long long maxTokens = (remaining + 1) / 2;
  return count <= (maxTokens - tokensExtra) / tokensEach;
}

// Reads a count and checks it; `what` names the items for the message.
bool ReadCount(std::istream& is, const char* what, long long tokensEach, long long tokensExtra,
               int& count, std::string& error) {
  if (!ReadValue(is, count)) {
    error = std::string("the ") + what + " count is missing or not a number";
    return false;
  }
  if (count < 0) {
    error = std::string("the ") + what + " count " + std::to_string(count) + " is negative";
    return false;
  }
  long long remaining = -1;
  if (!CountFits(is, count, tokensEach, tokensExtra, remaining)) {
    error = std::string("the ") + what + " count " + std::to_string(count) +
            " is more than the remaining " + std::to_string(remaining) + " characters can hold";
    return false;
  }
  return true;
}

constexpr long long kRecordTokens = 6;
constexpr long long kRegionTokens = 5;  // closed, count, flags, two values

}  // namespace

// --- one record ------------------------------------------------------------------

void WritePointCstr(std::ostream& os, const CPointCstr& r) {
  os << r.m_dX << '\t' << r.m_dY << '\t' << r.m_dHeight << '\t' << r.m_dGradX << '\t' << r.m_dGradY
     << '\t' << r.m_iFlags;
}

bool ReadPointCstr(std::istream& is, CPointCstr& record, std::string& error) {
  CPointCstr r = record;
  struct Field {
    const char* name;
    double* value;
  };
  const Field fields[] = {{"x", &r.m_dX},
                          {"y", &r.m_dY},
                          {"height", &r.m_dHeight},
                          {"slope x", &r.m_dGradX},
                          {"slope y", &r.m_dGradY}};
  for (const Field& f : fields) {
    if (!ReadValue(is, *f.value)) {
      error = std::string("point constraint: the ") + f.name + " is missing or not a number";
      return false;
    }
  }
  if (!ReadValue(is, r.m_iFlags)) {
    error = "point constraint: the flags are missing or not an integer";
    return false;
  }
  record.m_dX = r.m_dX;
  record.m_dY = r.m_dY;
  record.m_dHeight = r.m_dHeight;
  record.m_dGradX = r.m_dGradX;
  record.m_dGradY = r.m_dGradY;
  record.m_iFlags = r.m_iFlags;
  return true;
}

// --- lists of records -------------------------------------------------------------

namespace {

void WriteRecordLines(std::ostream& os, const PointCstrList& list) {
  for (const auto& r : list) {
    WritePointCstr(os, *r);
    os << '\n';
  }
}

// Reads `count` records into `out`, each made only once it has been read.
bool ReadRecords(std::istream& is, int count, PointCstrList& out, const char* what,
                 std::string& error) {
  for (int k = 0; k < count; ++k) {
    CPointCstr r;
    std::string why;
    if (!ReadPointCstr(is, r, why)) {
      error = std::string(what) + " " + std::to_string(k + 1) + " of " + std::to_string(count) +
              ": " + why;
      return false;
    }
    out.push_back(std::make_unique<CPointCstr>(r));
  }
  return true;
}

}  // namespace

void WritePointCstrList(std::ostream& os, int leading, const PointCstrList& list) {
  os << leading << '\t' << list.size() << '\n';
  WriteRecordLines(os, list);
}

bool ReadPointCstrList(std::istream& is, int& leading, PointCstrList& list, std::string& error) {
  int lead = 0, count = 0;
  if (!ReadValue(is, lead)) {
    error = "point constraint list: the leading integer is missing or not an integer";
    return false;
  }
  std::string why;
  if (!ReadCount(is, "point constraint", kRecordTokens, 0, count, why)) {
    error = "point constraint list: " + why;
    return false;
  }
  PointCstrList read;
  if (!ReadRecords(is, count, read, "point constraint", error)) return false;
  leading = lead;
  list.splice(list.end(), read);
  return true;
}

// --- regions ------------------------------------------------------------------------

void WriteRegionCstr(std::ostream& os, const CRegionCstr& region) {
  os << region.m_bClosed << '\t' << region.m_lstCorners.size() << '\n';
  WriteRecordLines(os, region.m_lstCorners);
  os << region.m_iFlags << '\t' << region.m_dValue0 << '\t' << region.m_dValue1;
}

bool ReadRegionCstr(std::istream& is, CRegionCstr& region, std::string& error) {
  int closed = 0, count = 0, flags = 0;
  double v0 = 0.0, v1 = 0.0;
  if (!ReadValue(is, closed)) {
    error = "region: the closed flag is missing or not an integer";
    return false;
  }
  std::string why;
  // The corners, then flags and two values.
  if (!ReadCount(is, "corner", kRecordTokens, 3, count, why)) {
    error = "region: " + why;
    return false;
  }
  PointCstrList corners;
  if (!ReadRecords(is, count, corners, "region corner", why)) {
    error = "region: " + why;
    return false;
  }
  if (!ReadValue(is, flags)) {
    error = "region: the flags are missing or not an integer";
    return false;
  }
  if (!ReadValue(is, v0) || !ReadValue(is, v1)) {
    error = "region: a value is missing or not a number";
    return false;
  }
  region.m_bClosed = closed;
  region.m_lstCorners = std::move(corners);
  region.m_iFlags = flags;
  region.m_dValue0 = v0;
  region.m_dValue1 = v1;
  return true;
}

void WriteRegionList(std::ostream& os, int leading, const RegionList& list) {
  os << leading << '\t' << list.size() << '\n';
  for (const auto& region : list) {
    WriteRegionCstr(os, *region);
    os << '\n';
  }
}

bool ReadRegionList(std::istream& is, int& leading, RegionList& list, std::string& error) {
  int lead = 0, count = 0;
  if (!ReadValue(is, lead)) {
    error = "region list: the leading integer is missing or not an integer";
    return false;
  }
  std::string why;
  if (!ReadCount(is, "region", kRegionTokens, 0, count, why)) {
    error = "region list: " + why;
    return false;
  }
  RegionList read;
  for (int k = 0; k < count; ++k) {
    auto region = std::make_unique<CRegionCstr>();
    if (!ReadRegionCstr(is, *region, why)) {
      error = "region " + std::to_string(k + 1) + " of " + std::to_string(count) + ": " + why;
      return false;
    }
    read.push_back(std::move(region));
  }
  leading = lead;
  list.splice(list.end(), read);
  return true;
}
