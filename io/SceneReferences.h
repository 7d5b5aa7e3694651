// The files a scene refers to but does not hold: the photograph it was made
// on and the depth map its surface follows. They are saved in an optional
// section of the grid file, after the lights:
//
//   "\n\nR\n"  count "\n"  then one line per reference:
//   image "\t" PATH "\n"
//   depth "\t" PATH "\t" Z0 "\t" Z1 "\t" INVERT "\t" WEIGHT "\n"
//
// PATH is relative to the grid file's folder when the file lies in that
// folder or below it, absolute otherwise, and escaped (backslash, tab and
// line end as \\, \t, \n) so that any name survives. A depth map taken from
// the photograph's brightness has the PATH `\photograph`, which no escaped
// name can be. Z0 and Z1 are `auto` when the map's own mapping applies;
// INVERT is 0 or 1; WEIGHT is the map's relative weight. A reader skips the
// lines of keywords it does not know, so newer kinds of reference can be
// added; a file without the section loads as before (older readers stop at
// the lights).
#pragma once

#include <iosfwd>
#include <string>

#include "solver/DepthMap.h"

// Most references a section may announce: a count above it is refused
// before anything is read.
constexpr int kMaxSceneReferences = 64;
// Longest line of a reference, in bytes.
constexpr size_t kMaxSceneReferenceLine = 65536;

struct CSceneReferences {
  // The photograph, as an absolute path (empty: none).
  std::string sImage;
  // The depth map: absolute path (empty when taken from the photograph or
  // when there is none) and its mapping.
  bool bDepth = false;
  bool bDepthFromPhoto = false;
  std::string sDepth;
  CDepthMapping depthMapping;
  // Lines of unknown keywords that were skipped.
  int iSkipped = 0;

  bool Empty() const { return sImage.empty() && !bDepth; }
};

// Backslash, tab and line end as \\, \t and \n; and back. Unescape is false
// for a sequence that escaping never makes.
std::string EscapeReferencePath(const std::string& path);
bool UnescapeReferencePath(const std::string& text, std::string& path);

// The folder of a file's path (its parent, "." for a bare name), absolute.
std::string FolderOf(const std::string& file);
// `path` (absolute) as written for a grid file in `folder`: relative when it
// lies in the folder or below it, unchanged otherwise.
std::string PathForFolder(const std::string& path, const std::string& folder);
// A written path back: relative ones are taken from `folder`.
std::string PathFromFolder(const std::string& written, const std::string& folder);

// Writes the section (nothing at all when `refs` is empty).
void WriteSceneReferences(std::ostream& os, const CSceneReferences& refs,
                          const std::string& folder);
// Reads the section after its "R" mark: the count line and the reference
// lines. False, with the reason in `why`, for a count out of bounds, a line
// that is missing or too long, or a known reference with bad fields.
bool ReadSceneReferences(std::istream& is, const std::string& folder, CSceneReferences& refs,
                         std::string& why);
