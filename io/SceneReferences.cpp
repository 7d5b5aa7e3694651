// The scene references section of the grid file; see SceneReferences.h.
#include "io/SceneReferences.h"

#include <cmath>
#include <filesystem>
#include <istream>
#include <ostream>
#include <sstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The path field of a depth map taken from the photograph: a backslash
// followed by a letter escaping never produces.
const char kFromPhoto[] = "\\photograph";

// Empty fields are kept, so "image\t" gives "image" and "". A line without a tab, even an empty
// one, gives one field, which is why ReadSceneReferences may read f[0] unchecked.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(
        line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// A whole field as a finite double.
bool ParseNumber(const std::string& s, double& v) {
  std::istringstream is(s);
  // The classic locale keeps the decimal point a dot, so a file reads the same whatever global
  // locale the program has set.
  is.imbue(std::locale::classic());
  double x = 0.0;
  if (!(is >> x) || !std::isfinite(x)) return false;
  is >> std::ws;
  // Blanks after the number are allowed and so is a trailing carriage return, but "1.5x" is
  // refused. v is assigned only once the whole field has passed.
  if (!is.eof()) return false;
  v = x;
  return true;
}

// Reads one line (without its end); false at the end of the input or for a
// line longer than the bound.
bool ReadLine(std::istream& is, std::string& line, std::string& why) {
  line.clear();
  for (;;) {
    const int c = is.get();
    if (c == std::char_traits<char>::eof()) {
      // A last line without a line end still counts when it holds characters; only an end of input
      // before the first character is an error.
      if (line.empty()) {
        why = "the section ends early";
        return false;
      }
      return true;
    }
    if (c == '\n') return true;
    // Tested before the character is added, so a line of exactly the bound passes when its line
    // end follows, and the string never grows beyond it.
    if (line.size() >= kMaxSceneReferenceLine) {
      why = "a reference line is longer than " + std::to_string(kMaxSceneReferenceLine) +
            " characters";
      return false;
    }
    line += static_cast<char>(c);
  }
}

std::string WriteNumber(double v) {
  std::ostringstream os;
  os.imbue(std::locale::classic());
  // 17 significant digits bring any finite double back bit for bit; 0.1 is written as
  // 0.10000000000000001.
  os.precision(17);
  os << v;
  return os.str();
}

// Fills refs as it goes, so after a failure the path fields may already be changed; the caller
// passes a scratch object and drops it. Fields after the sixth are ignored.
bool ReadDepth(const std::vector<std::string>& f, const std::string& folder, CSceneReferences& refs,
               std::string& why) {
  if (f.size() < 6) {
    why = "a depth reference needs a path, two range ends, the invert flag and the weight";
    return false;
  }
  CDepthMapping m;
  // Compared in its raw form, before unescaping, because UnescapeReferencePath refuses a backslash
  // followed by p.
  if (f[1] == kFromPhoto) {
    refs.bDepthFromPhoto = true;
    refs.sDepth.clear();
  } else {
    std::string path;
    if (f[1].empty() || !UnescapeReferencePath(f[1], path)) {
      why = "the depth map's path is empty or badly escaped";
      return false;
    }
    refs.bDepthFromPhoto = false;
    refs.sDepth = PathFromFolder(path, folder);
  }
  // Both ends are auto or both are numbers: "auto" with "5" falls through to the number branch,
  // where ParseNumber fails on "auto".
  if (f[2] == "auto" && f[3] == "auto") {
    m.bRange = false;
  } else if (ParseNumber(f[2], m.dZ0) && ParseNumber(f[3], m.dZ1)) {
    m.bRange = true;
  } else {
    why = "the depth map's range is neither two numbers nor auto";
    return false;
  }
  if (f[4] != "0" && f[4] != "1") {
    why = "the depth map's invert flag is neither 0 nor 1";
    return false;
  }
  m.bInvert = f[4] == "1";
  if (!ParseNumber(f[5], m.dWeight)) {
    why = "the depth map's weight is not a number";
    return false;
  }
  // A null refusal means the mapping is accepted. It is judged as a whole, after range, flag and
  // weight are known and before refs takes it.
  if (const char* refusal = DepthMappingRefusal(m)) {
    why = std::string("the depth map's mapping: ") + refusal;
    return false;
  }
  refs.bDepth = true;
  refs.depthMapping = m;
  return true;
}

}  // namespace

std::string EscapeReferencePath(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    // The backslash itself has to be doubled, otherwise a name holding a backslash and a t would
    // come back with a tab in it.
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

bool UnescapeReferencePath(const std::string& text, std::string& path) {
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\\') {
      out += text[k];
      continue;
    }
    // Steps onto the character after the backslash; a backslash that ends the text has none and is
    // refused.
    if (++k >= text.size()) return false;
    if (text[k] == '\\')
      out += '\\';
    else if (text[k] == 't')
      out += '\t';
    else if (text[k] == 'n')
      out += '\n';
    else
      return false;
  }
  // The output is set only here, so a refused text leaves path as it was.
  path = out;
  return true;
}

std::string FolderOf(const std::string& file) {
  std::error_code ec;
  // An empty name becomes ".", whose normalised absolute form ends in a slash, so its parent_path
  // is the current folder itself, as for a bare file name. The error_code form reports a failure
  // instead of throwing, and the path is then used as given.
  fs::path p = fs::absolute(fs::path(file.empty() ? "." : file), ec);
  if (ec) p = fs::path(file);
  return p.lexically_normal().parent_path().string();
}

std::string PathForFolder(const std::string& path, const std::string& folder) {
  const fs::path p = fs::path(path).lexically_normal();
  const fs::path f = fs::path(folder).lexically_normal();
  if (!p.is_absolute() || !f.is_absolute()) return path;
  const fs::path rel = p.lexically_relative(f);
  if (rel.empty()) return path;
  // Inside the folder: no step climbs out of it.
  const auto first = rel.begin();
  // Compared by path component, not by characters. With the folder /a/b, /a/b/c/d.png becomes
  // c/d.png, while /a/x.png would become ../x.png and is kept absolute.
  if (first != rel.end() && *first == "..") return path;
  return rel.string();
}

std::string PathFromFolder(const std::string& written, const std::string& folder) {
  const fs::path p(written);
  if (p.is_absolute()) return written;
  return (fs::path(folder) / p).lexically_normal().string();
}

void WriteSceneReferences(std::ostream& os, const CSceneReferences& refs,
                          const std::string& folder) {
  if (refs.Empty()) return;
  // Must equal the number of lines written below, since the reader takes exactly this many.
  const int count = (refs.sImage.empty() ? 0 : 1) + (refs.bDepth ? 1 : 0);
  os << "\n\nR\n" << count << '\n';
  if (!refs.sImage.empty())
    os << "image\t" << EscapeReferencePath(PathForFolder(refs.sImage, folder)) << '\n';
  if (refs.bDepth) {
    const CDepthMapping& m = refs.depthMapping;
    os << "depth\t"
       << (refs.bDepthFromPhoto ? std::string(kFromPhoto)
                                : EscapeReferencePath(PathForFolder(refs.sDepth, folder)))
       << '\t' << (m.bRange ? WriteNumber(m.dZ0) : "auto") << '\t'
       << (m.bRange ? WriteNumber(m.dZ1) : "auto") << '\t' << (m.bInvert ? 1 : 0) << '\t'
       << WriteNumber(m.dWeight) << '\n';
  }
}

bool ReadSceneReferences(std::istream& is, const std::string& folder, CSceneReferences& refs,
                         std::string& why) {
  // The rest of the mark's line, then the count on a line of its own.
  std::string line;
  if (!ReadLine(is, line, why)) return false;
  // After the mark's own line end the first line read is empty, so blank lines are passed over
  // until the count appears.
  while (line.find_first_not_of(" \t\r") == std::string::npos) {
    if (!ReadLine(is, line, why)) return false;
  }
  double count = 0.0;
  // The count is parsed as a double: "2.0" passes and "2.5" is refused. The range test below comes
  // before the casts to int, so those cannot overflow.
  if (!ParseNumber(line, count) || count != std::floor(count)) {
    why = "the reference count is not a whole number";
    return false;
  }
  if (count < 0 || count > kMaxSceneReferences) {
    why = "the reference count " + line + " is not within 0 ... " +
          std::to_string(kMaxSceneReferences);
    return false;
  }
  // References collect here and replace refs only after the last line has passed; on failure the
  // caller's object is unchanged.
  CSceneReferences read;
  for (int k = 0; k < static_cast<int>(count); ++k) {
    if (!ReadLine(is, line, why)) {
      why = "reference " + std::to_string(k + 1) + " of " + std::to_string(int(count)) + ": " + why;
      return false;
    }
    const std::vector<std::string> f = SplitTabs(line);
    std::string error;
    if (f[0] == "image") {
      std::string path;
      if (f.size() < 2 || f[1].empty() || !UnescapeReferencePath(f[1], path)) {
        error = "the photograph's path is missing, empty or badly escaped";
      } else {
        read.sImage = PathFromFolder(path, folder);
      }
    } else if (f[0] == "depth") {
      // The result is not needed: each refusal in ReadDepth sets a non-empty reason, and error is
      // tested below. A second line of the same known keyword overwrites the first.
      ReadDepth(f, folder, read, error);
    } else {
      ++read.iSkipped;
    }
    if (!error.empty()) {
      why = "reference " + std::to_string(k + 1) + " (" + f[0] + "): " + error;
      return false;
    }
  }
  refs = read;
  return true;
}
