#include "tools/Batch.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <list>
#include <memory>
#include <new>
#include <sstream>
#include <exception>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/GridHost.h"
#include "grid/QuadT.h"
#include "grid/RunControl.h"
#include "illumination/LightSource.h"
#include "io/Bmp.h"
#include "io/DepthMapFile.h"
#include "io/Gltf.h"
#include "io/GridFile.h"
#include "io/HeightPng.h"
#include "io/ImageFile.h"
#include "io/JpegTexture.h"
#include "io/Obj.h"
#include "io/NormalMap.h"
#include "io/Stl.h"
#include "io/ThreeMF.h"
#include "scissors/ScissorsCommand.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"

namespace {

// Largest height field --heightfield writes: W and H each at most
// kMaxFieldSide, W x H at most kMaxFieldSamples (a file of about 200 MB).
constexpr int kMaxFieldSide = 16384;
// The side limit alone would allow 16384 x 16384 = 268435456 samples, sixteen times this limit of
// 16777216, so ParseOptions checks the product as well. The help text spells out both numbers and
// has to follow a change here.
constexpr long kMaxFieldSamples = 16L * 1024 * 1024;

// Node weights of scripted curves: the attributes dialog's range, and the
// value its weight inputs start with.
constexpr double kMaxCurveWeight = 10000.0;
// Applies to the curves that come before the first --weight; RunScript starts from it and replaces
// it at each weight step.
constexpr double kDefaultCurveWeight = 1000.0;

// One scripted constraint or curve, carried out in the order given.
struct CScriptStep {
  std::string sOption;  // the option as written, for messages
  int iFlags = 0;       // CSTR_* bits of a point constraint; 0 for a curve
  int iCurveType = 0;   // CURVE_* bits of a curve
  bool bClosed = false;
  bool bWeight = false;         // --weight: the node weights of the curves after it
  std::vector<double> vValues;  // X Y [H] [DX DY] of a point; X0 Y0 X1 Y1 ... of a curve
};

struct CBatchOptions {
  bool bSeed = false;
  unsigned uSeed = 0;
  int iLevel = -1;
  std::string sLoad, sImage, sSave, sVrml, sHeightField;
  int iBasis = -1;
  bool bHighRes = false;
  int iTicks = -1, iConverge = -1;
  std::vector<CScriptStep> vSteps;
  // Probe points with the coordinates as written (echoed on the probe line).
  struct CProbe {
    // The text is kept beside the parsed value so that the output repeats the user's own spelling:
    // a probe at 1.50 is printed as 1.50 and not as 1.5.
    std::string sX, sY;
    double dX, dY;
  };
  std::vector<CProbe> vProbes;
  bool bSaveLights = false;
  bool bForce = false;
  bool bTexture = false;
  // Exports beside --vrml: STL with its sizes, OBJ, glTF, 16-bit height map.
  std::string sStl, sObj, sGlb, sPng16;
  // Print exports beside the STL: 3MF with the same sizes; the normal map.
  std::string s3mf, sNormalMap;
  int iNormalW = 0, iNormalH = 0;
  CStlSize stlSize;
  std::vector<std::string> vStlSizeOptions;  // given, for the check that --stl is there
  bool bWidthGiven = false;                  // --width-mm: also the size of --obj and --glb
  bool bCloseGaps = false;                   // --close-gaps for --vrml, --obj and --glb
  int iPng16W = 0, iPng16H = 0;
  int iFieldW = 0, iFieldH = 0;
  bool bStats = false;
  bool bScissors = false;
  std::string sScissorsImage;
  int aiScissors[4] = {0, 0, 0, 0};
  bool bHelp = false;
  // Re-lighting: lights to set (category, index, theta, phi, r, g, b) and
  // the BMP files of the diffuse map and the re-lit photograph.
  struct CLight {
    // The index counts from 0, so light 1 on the command line is stored as 0 and light 4 as 3; the
    // ambient light is stored as AMBIENT_LIGHT. The category is LIGHT_REMOVED or LIGHT_ADDED.
    int category, index;
    double theta, phi, rgb[3];
  };
  std::vector<CLight> vLights;
  std::string sKd, sRelit;
  // The depth map: a file or the photograph's brightness, and its mapping;
  // the mapping options given, for the check that a map is there.
  std::string sDepth;
  bool bDepthFromPhoto = false;
  CDepthMapping depthMapping;
  std::vector<std::string> vDepthOptions;
};

// "--remove-light L THETA PHI R G B" and "--add-light ...": L is 1 ... 4 or
// "ambient"; intensities lie in 0 ... 1.
template <class A>
bool ParseLight(A& a, const std::string& opt, int category, CBatchOptions& o, std::string& error) {
  // The light is collected in a local and appended only after every check has passed, so a
  // rejected option adds nothing to vLights.
  CBatchOptions::CLight l{category, 0, 0, 0, {0, 0, 0}};
  std::string which;
  // The reader's type is a template parameter because CArgs is defined further down: its member
  // calls are resolved when ParseOptions instantiates this function, and by then the class is
  // complete.
  if (!a.Value(opt, which, error)) return false;
  if (which == "ambient") {
    l.index = AMBIENT_LIGHT;
  } else if (which.size() == 1 && which[0] >= '1' && which[0] <= '4') {
    l.index = which[0] - '1';
  } else {
    error = "bad light for " + opt + ": " + which + " (1, 2, 3, 4 or ambient)";
    return false;
  }
  if (!a.Double(opt, l.theta, error) || !a.Double(opt, l.phi, error)) return false;
  for (double& c : l.rgb)
    if (!a.Double(opt, c, error)) return false;
  // The tests are written as negated "inside" conditions because Double lets NaN through.
  // Comparisons with NaN are false, so the negation rejects it, while the plain form theta < 0 ||
  // theta > 180 would accept it.
  if (!(l.theta >= 0 && l.theta <= 180) || !(l.phi >= 0 && l.phi <= 360)) {
    error = "bad angles for " + opt + " (theta 0 ... 180, phi 0 ... 360)";
    return false;
  }
  for (double c : l.rgb)
    if (!(c >= 0 && c <= 1)) {
      error = "bad intensity for " + opt + " (0 ... 1)";
      return false;
    }
  o.vLights.push_back(l);
  return true;
}

// Answers the lights question and keeps the last message for the error line.
class CBatchHost : public CHeadlessHost {
 public:
  int Ask(const char* /*question*/) override { return m_bYes ? 1 : 0; }
  // Each message replaces the one before, and nothing clears it between stages. Fail appends
  // whatever text is held here, so a message should come right before the failure it explains.
  void Message(const char* text) override { m_sLast = text; }
  bool m_bYes = false;
  std::string m_sLast;
};

class CArgs {
 public:
  CArgs(int argc, const char* const* argv) : m_iArgc(argc), m_pArgv(argv) {}
  bool More() const { return m_iNext < m_iArgc; }
  std::string Next() { return m_pArgv[m_iNext++]; }
  // The value after option `opt`; false with a message when it is missing.
  bool Value(const std::string& opt, std::string& v, std::string& error) {
    if (!More()) {
      error = "missing value for " + opt;
      return false;
    }
    v = Next();
    // No option takes an empty value: an empty file name would otherwise
    // read as no file, and the save it asks for would silently not happen.
    if (v.empty()) {
      error = "empty value for " + opt;
      return false;
    }
    return true;
  }
  bool Int(const std::string& opt, int& v, std::string& error, long lo = INT_MIN,
           long hi = INT_MAX) {
    std::string s;
    if (!Value(opt, s, error)) return false;
    char* end = nullptr;
    errno = 0;
    const long l = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || errno != 0 || l < lo || l > hi) {
      error = "bad value for " + opt + ": " + s;
      return false;
    }
    v = static_cast<int>(l);
    return true;
  }
  bool Double(const std::string& opt, double& v, std::string& error) {
    std::string s;
    if (!Value(opt, s, error)) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || errno != 0) {
      error = "bad value for " + opt + ": " + s;
      return false;
    }
    return true;
  }

  // Whether the next argument reads as a number (the coordinates of a
  // curve run until the first argument that does not).
  bool NextIsNumber() const {
    // Looks without moving the cursor. "-5" counts as a number and continues a curve, while
    // "--ticks" does not and ends it. "inf" counts too, so the curve parser goes on to read it and
    // Finite reports it, where otherwise it would turn up as an unknown option.
    if (!More()) return false;
    const char* s = m_pArgv[m_iNext];
    char* end = nullptr;
    std::strtod(s, &end);
    return *s != '\0' && *end == '\0';
  }
  // A finite coordinate or value of a scripted constraint.
  bool Finite(const std::string& opt, double& v, std::string& error) {
    if (!Double(opt, v, error)) return false;
    if (!std::isfinite(v)) {
      error = "bad value for " + opt + ": not a finite number";
      return false;
    }
    return true;
  }

 private:
  int m_iArgc;
  const char* const* m_pArgv;
  // Starts at 1 because argument 0 is the program name.
  int m_iNext = 1;
};

// Declared ahead of its definition because the --weight error in ParseOptions prints the value
// with it.
std::string RoundTrip(double v);

// --pin X Y H, --slope X Y DX DY, --pin-slope X Y H DX DY.
bool ParsePointStep(CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
  CScriptStep step;
  step.sOption = opt;
  step.iFlags = opt == "--pin"     ? CSTR_POSITION
                : opt == "--slope" ? CSTR_NORMAL
                                   : CSTR_POSITION | CSTR_NORMAL;
  const int count = opt == "--pin" ? 3 : opt == "--slope" ? 4 : 5;
  for (int k = 0; k < count; ++k) {
    double v = 0;
    if (!a.Finite(opt, v, error)) return false;
    // A height or slope beyond the grid file's bounds would make a scene
    // that cannot be saved.
    const bool height = k == 2 && (step.iFlags & CSTR_POSITION);
    const double bound = k < 2    ? kGridFileMaxCoordinate
                         : height ? kGridFileMaxHeight
                                  : kGridFileMaxSlope;
    if (std::fabs(v) > bound) {
      error = "bad value for " + opt + ": the " +
              (k < 2    ? "coordinate"
               : height ? "height"
                        : "slope") +
              " " + RoundTrip(v) + " is beyond the bound " + RoundTrip(bound);
      return false;
    }
    step.vValues.push_back(v);
  }
  o.vSteps.push_back(step);
  return true;
}

// --curve TYPE X0 Y0 X1 Y1 ... (TYPE: the letters p, n, f, each at most once).
bool ParseCurveStep(CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
  CScriptStep step;
  step.sOption = opt;
  step.bClosed = opt == "--closed-curve";
  std::string type;
  if (!a.Value(opt, type, error)) return false;
  for (char c : type) {
    const int bit = c == 'p'   ? CURVE_POSITION
                    : c == 'n' ? CURVE_NORMAL
                    : c == 'f' ? CURVE_FAIRNESS
                               : 0;
    if (bit == 0 || (step.iCurveType & bit)) {
      step.iCurveType = 0;
      break;
    }
    step.iCurveType |= bit;
  }
  if (step.iCurveType == 0) {
    error = "bad value for " + opt + ": " + type + " (p, n, f or a combination such as pn)";
    return false;
  }
  while (a.NextIsNumber()) {
    double v = 0;
    if (!a.Finite(opt, v, error)) return false;
    step.vValues.push_back(v);
  }
  if (step.vValues.size() % 2 != 0) {
    error = "bad value for " + opt + ": an odd number of coordinates";
    return false;
  }
  if (step.vValues.size() < 4) {
    error = "bad value for " + opt + ": a curve needs at least two points";
    return false;
  }
  if (step.bClosed && step.vValues.size() < 6) {
    error = "bad value for " + opt + ": a closed curve needs at least three points";
    return false;
  }
  o.vSteps.push_back(step);
  return true;
}

// --weight W: the node weights of the curves after it.
bool ParseWeightStep(CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
  CScriptStep step;
  step.sOption = opt;
  step.bWeight = true;
  double w = 0;
  if (!a.Finite(opt, w, error)) return false;
  if (w < 0 || w > kMaxCurveWeight) {
    error = "bad value for --weight: " + RoundTrip(w) + " (0 ... 10000)";
    return false;
  }
  step.vValues.push_back(w);
  o.vSteps.push_back(step);
  return true;
}

// --probe X Y, with the coordinates kept as written for the probe line.
bool ParseProbe(CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
  CBatchOptions::CProbe p;
  if (!a.Value(opt, p.sX, error) || !a.Value(opt, p.sY, error)) return false;
  // A coordinate that is not a number at all is a bad value; NaN and
  // infinities read as numbers and are reported outside.
  char* end = nullptr;
  p.dX = std::strtod(p.sX.c_str(), &end);
  const bool xOk = !p.sX.empty() && *end == '\0';
  p.dY = std::strtod(p.sY.c_str(), &end);
  if (!xOk || p.sY.empty() || *end != '\0') {
    error = "bad value for --probe: " + p.sX + " " + p.sY;
    return false;
  }
  o.vProbes.push_back(p);
  return true;
}

// --basis none|simple|new|direct.
bool ParseBasis(CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
  std::string b;
  if (!a.Value(opt, b, error)) return false;
  if (b == "none")
    o.iBasis = WAVE_NONE;
  else if (b == "simple")
    o.iBasis = WAVE_SIMPLE;
  else if (b == "new")
    o.iBasis = WAVE_NEW;
  else if (b == "direct")
    o.iBasis = WAVE_DIRECT;
  else {
    error = "bad value for --basis: " + b + " (none, simple, new or direct)";
    return false;
  }
  return true;
}

// FILE W H of a sampled export: W and H each in 1 ... maxSide, W x H at most
// maxSamples.
bool ParseSampledFile(CArgs& a, const std::string& opt, std::string& file, int& w, int& h,
                      int maxSide, long maxSamples, std::string& error) {
  if (!a.Value(opt, file, error) || !a.Int(opt, w, error, 1, maxSide) ||
      !a.Int(opt, h, error, 1, maxSide))
    return false;
  if (static_cast<long>(w) * h > maxSamples) {
    error = "bad value for " + opt + ": " + std::to_string(w) + " x " + std::to_string(h) +
            " samples exceed " + std::to_string(maxSamples);
    return false;
  }
  return true;
}

// --depth-range Z0 Z1 and --depth-weight W, checked against the mapping's bounds.
bool ParseDepthRange(CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
  CDepthMapping& m = o.depthMapping;
  if (!a.Finite(opt, m.dZ0, error) || !a.Finite(opt, m.dZ1, error)) return false;
  m.bRange = true;
  if (DepthMappingRefusal(m)) {
    error = "bad value for --depth-range: " + RoundTrip(m.dZ0) + " " + RoundTrip(m.dZ1) +
            " (each within -1e9 ... 1e9)";
    return false;
  }
  o.vDepthOptions.push_back(opt);
  return true;
}

bool ParseDepthWeight(CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
  CDepthMapping& m = o.depthMapping;
  if (!a.Double(opt, m.dWeight, error)) return false;
  if (DepthMappingRefusal(m)) {
    error = "bad value for --depth-weight: " + RoundTrip(m.dWeight) + " (above 0, at most 1e6)";
    return false;
  }
  o.vDepthOptions.push_back(opt);
  return true;
}

// How one option reads its values into the options; false with the message
// in `error`.
using OptionParser = bool (*)(CArgs& a, const std::string& opt, CBatchOptions& o,
                              std::string& error);

struct COptionRow {
  const char* szName;
  OptionParser parse;
};

// Every option of the command line, one row each. The order of the rows is
// not the order the options are carried out in (see RunBatchOptions).
const COptionRow g_aOptions[] = {
    {"--help", [](CArgs&, const std::string&, CBatchOptions& o, std::string&) {
       o.bHelp = true;
       return true;
     }},
    {"-h", [](CArgs&, const std::string&, CBatchOptions& o, std::string&) {
       o.bHelp = true;
       return true;
     }},
    {"--seed",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       int s = 0;
       if (!a.Int(opt, s, error, 0, INT_MAX)) return false;
       o.bSeed = true;
       o.uSeed = static_cast<unsigned>(s);
       return true;
     }},
    {"--level",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return a.Int(opt, o.iLevel, error, 1, 10);
     }},
    {"--load",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return a.Value(opt, o.sLoad, error);
     }},
    {"--image",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return a.Value(opt, o.sImage, error);
     }},
    {"--basis", ParseBasis},
    {"--hr", [](CArgs&, const std::string&, CBatchOptions& o, std::string&) {
       o.bHighRes = true;
       return true;
     }},
    {"--ticks",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return a.Int(opt, o.iTicks, error, 0);
     }},
    {"--converge",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return a.Int(opt, o.iConverge, error, 0);
     }},
    {"--pin", ParsePointStep},
    {"--slope", ParsePointStep},
    {"--pin-slope", ParsePointStep},
    {"--curve", ParseCurveStep},
    {"--closed-curve", ParseCurveStep},
    {"--weight", ParseWeightStep},
    {"--probe", ParseProbe},
    {"--save",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return a.Value(opt, o.sSave, error);
     }},
    {"--save-lights", [](CArgs&, const std::string&, CBatchOptions& o, std::string&) {
       o.bSaveLights = true;
       return true;
     }},
    {"--force", [](CArgs&, const std::string&, CBatchOptions& o, std::string&) {
       o.bForce = true;
       return true;
     }},
    {"--texture", [](CArgs&, const std::string&, CBatchOptions& o, std::string&) {
       o.bTexture = true;
       return true;
     }},
    {"--stl",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return a.Value(opt, o.sStl, error);
     }},
    {"--width-mm",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       o.bWidthGiven = true;
       return a.Double(opt, o.stlSize.dWidthMM, error);
     }},
    {"--depth-mm",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       o.vStlSizeOptions.push_back(opt);
       return a.Double(opt, o.stlSize.dDepthMM, error);
     }},
    {"--base-mm",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       o.vStlSizeOptions.push_back(opt);
       return a.Double(opt, o.stlSize.dBaseMM, error);
     }},
    {"--true-scale", [](CArgs&, const std::string& opt, CBatchOptions& o, std::string&) {
       o.vStlSizeOptions.push_back(opt);
       o.stlSize.bTrueScale = true;
       return true;
     }},
    {"--3mf",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return a.Value(opt, o.s3mf, error);
     }},
    {"--normal-map",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return ParseSampledFile(a, opt, o.sNormalMap, o.iNormalW, o.iNormalH, NORMAL_MAP_MAX_SIDE,
                               NORMAL_MAP_MAX_SAMPLES, error);
     }},
    {"--obj",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return a.Value(opt, o.sObj, error);
     }},
    {"--glb",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return a.Value(opt, o.sGlb, error);
     }},
    {"--close-gaps", [](CArgs&, const std::string&, CBatchOptions& o, std::string&) {
       o.bCloseGaps = true;
       return true;
     }},
    {"--png16",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return ParseSampledFile(a, opt, o.sPng16, o.iPng16W, o.iPng16H, HEIGHT_PNG_MAX_SIDE,
                               HEIGHT_PNG_MAX_SAMPLES, error);
     }},
    {"--vrml",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return a.Value(opt, o.sVrml, error);
     }},
    {"--heightfield",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return ParseSampledFile(a, opt, o.sHeightField, o.iFieldW, o.iFieldH, kMaxFieldSide,
                               kMaxFieldSamples, error);
     }},
    {"--remove-light",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return ParseLight(a, opt, LIGHT_REMOVED, o, error);
     }},
    {"--add-light",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return ParseLight(a, opt, LIGHT_ADDED, o, error);
     }},
    {"--kd",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return a.Value(opt, o.sKd, error);
     }},
    {"--relit",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return a.Value(opt, o.sRelit, error);
     }},
    {"--depth",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       return a.Value(opt, o.sDepth, error);
     }},
    {"--depth-from-photo", [](CArgs&, const std::string&, CBatchOptions& o, std::string&) {
       o.bDepthFromPhoto = true;
       return true;
     }},
    {"--depth-range", ParseDepthRange},
    {"--depth-weight", ParseDepthWeight},
    {"--depth-invert", [](CArgs&, const std::string& opt, CBatchOptions& o, std::string&) {
       o.depthMapping.bInvert = true;
       o.vDepthOptions.push_back(opt);
       return true;
     }},
    {"--stats", [](CArgs&, const std::string&, CBatchOptions& o, std::string&) {
       o.bStats = true;
       return true;
     }},
    {"--scissors",
     [](CArgs& a, const std::string& opt, CBatchOptions& o, std::string& error) {
       if (!a.Value(opt, o.sScissorsImage, error)) return false;
       for (int& v : o.aiScissors)
         if (!a.Int(opt, v, error)) return false;
       o.bScissors = true;
       return true;
     }},
};

// The options that need or exclude each other, checked once all are read.
bool CheckOptionCombinations(const CBatchOptions& o, std::string& error) {
  if (o.iLevel >= 0 && !o.sLoad.empty()) {
    error = "--level and --load exclude each other";
    return false;
  }
  if (o.iTicks >= 0 && o.iConverge >= 0) {
    error = "--ticks and --converge exclude each other";
    return false;
  }
  std::string why;
  const bool printed = !o.sStl.empty() || !o.s3mf.empty();
  if (!o.vStlSizeOptions.empty() && !printed) {
    error = o.vStlSizeOptions.front() + " needs --stl or --3mf";
    return false;
  }
  const auto given = [&](const char* opt) {
    return std::find(o.vStlSizeOptions.begin(), o.vStlSizeOptions.end(), opt) !=
           o.vStlSizeOptions.end();
  };
  if (given("--true-scale") && given("--depth-mm")) {
    error = "--true-scale and --depth-mm exclude each other";
    return false;
  }
  if (o.bWidthGiven && !printed && o.sObj.empty() && o.sGlb.empty()) {
    error = "--width-mm needs --stl, --3mf, --obj or --glb";
    return false;
  }
  if (printed && !CheckStlSize(o.stlSize, why)) {
    error = std::string("bad value for ") + (o.sStl.empty() ? "--3mf" : "--stl") + ": " + why;
    return false;
  }
  if (o.bWidthGiven && !CheckStlSize(o.stlSize, why)) {
    error = "bad value for --width-mm: " + why;
    return false;
  }
  if (o.bCloseGaps && o.sVrml.empty() && o.sObj.empty() && o.sGlb.empty()) {
    error = "--close-gaps needs --vrml, --obj or --glb (the STL's gaps are always closed)";
    return false;
  }
  if (o.bTexture && (o.sVrml.empty() || o.sImage.empty())) {
    error = "--texture needs --vrml and --image";
    return false;
  }
  if ((!o.sKd.empty() || !o.sRelit.empty()) && o.sImage.empty()) {
    error = "--kd and --relit need --image";
    return false;
  }
  if (!o.sDepth.empty() && o.bDepthFromPhoto) {
    error = "--depth and --depth-from-photo exclude each other";
    return false;
  }
  if (o.bDepthFromPhoto && o.sImage.empty()) {
    error = "--depth-from-photo needs --image";
    return false;
  }
  if (!o.vDepthOptions.empty() && o.sDepth.empty() && !o.bDepthFromPhoto) {
    error = o.vDepthOptions.front() + " needs --depth or --depth-from-photo";
    return false;
  }
  return true;
}

bool ParseOptions(int argc, const char* const* argv, CBatchOptions& o, std::string& error) {
  CArgs a(argc, argv);
  while (a.More()) {
    const std::string opt = a.Next();
    // "--" ends the options; the tool takes its files through options, so
    // nothing may follow.
    if (opt == "--") {
      if (a.More()) {
        error = "unexpected argument " + a.Next() +
                " after --: files are given through options (--load, --image, --save ...)";
        return false;
      }
      break;
    }
    const auto row = std::find_if(std::begin(g_aOptions), std::end(g_aOptions),
                                  [&](const COptionRow& r) { return opt == r.szName; });
    if (row == std::end(g_aOptions)) {
      error = "unknown option " + opt;
      return false;
    }
    if (!row->parse(a, opt, o, error)) return false;
  }
  return CheckOptionCombinations(o, error);
}

// The text with its control characters (a tab or a line end in a file
// name) shown as escapes, so that a message stays one line.
std::string OneLine(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      static const char kHex[] = "0123456789abcdef";
      out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int Fail(std::ostream& err, const std::string& what, const CBatchHost& host) {
  err << "photorelief-batch: " << OneLine(what);
  if (!host.m_sLast.empty()) err << ": " << OneLine(host.m_sLast);
  err << std::endl;
  return 2;
}

// Reads the photograph: rows bottom-up, packed RGB.
// The last non-empty line of a console text (the reader's reason).
std::string LastLine(const std::string& text) {
  // For "a\nb\n\n" the last character that is no newline is the b at index 2, the newline before
  // it is at 1, and the result is "b". Text without any newline is returned whole, and text that
  // is empty or holds newlines only gives an empty string.
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return std::string();
  const size_t start = text.rfind('\n', end);
  const size_t from = start == std::string::npos ? 0 : start + 1;
  return text.substr(from, end - from + 1);
}

bool ReadImage(const std::string& path, std::vector<unsigned char>& pixels, int& w, int& h,
               std::string& why, std::string* jpeg) {
  unsigned char* data = nullptr;
  // The reader says why it refuses a file on the console; keep that line
  // for the error message as well.
  std::ostringstream trace;
  std::streambuf* old = std::cout.rdbuf(trace.rdbuf());
  const bool read = Global::LoadImageFile(path.c_str(), &data, &w, &h, 1, nullptr, jpeg);
  std::cout.rdbuf(old);
  std::cout << trace.str() << std::flush;
  if (!read) {
    why = LastLine(trace.str());
    return false;
  }
  pixels.assign(data, data + static_cast<size_t>(3) * w * h);
  std::free(data);
  return true;
}

// Gives the grid the photograph's size, and with keepPixels its pixels.
bool AttachImage(CGrid& grid, const std::vector<unsigned char>& pixels, int w, int h,
                 bool keepPixels, std::string& why) {
  // Re-lighting needs the pixels and one texel record per pixel.
  if (keepPixels) return grid.SetPhotograph(pixels.data(), w, h, 3 * w, &why);
  auto pow2 = [](int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
  };
  grid.m_iImageWidth = w;
  grid.m_iImageHeight = h;
  grid.m_iTexWidth = pow2(w);
  grid.m_iTexHeight = pow2(h);
  return true;
}

// Writes the w x h picture held in the lower rows of a padded texture.
bool SaveTexture(const CGrid& grid, const std::vector<unsigned char>& tex,
                 const std::string& path) {
  const size_t w = grid.m_iImageWidth, h = grid.m_iImageHeight, tw = grid.m_iTexWidth;
  std::vector<unsigned char> rows(3 * w * h);
  for (size_t y = 0; y < h; ++y)
    std::copy(&tex[3 * tw * y], &tex[3 * tw * y] + 3 * w, &rows[3 * w * y]);
  return Global::SaveBMP(path.c_str(), rows.data(), grid.m_iImageWidth, grid.m_iImageHeight, 1);
}

// Texel normals from the current surface, the diffuse map and the re-lit
// photograph, written as BMP files. An empty answer on success, else why not.
std::string Relight(CGrid& grid, const std::string& kdFile, const std::string& relitFile) {
  if (!grid.AnyRemovedLightActive()) return "re-lighting needs a light to remove (--remove-light)";
  grid.m_pQuadTree->ComputeNormals();
  grid.TestTexelsInDiscontinuity();
  grid.ComputeCoefsTexels();
  if (!grid.ComputeKd()) return "cannot compute the diffuse map";
  if (!kdFile.empty() && !SaveTexture(grid, grid.m_pucTexKd, kdFile))
    return "cannot write " + kdFile;
  if (!relitFile.empty() && !SaveTexture(grid, grid.m_pucTexIllum, relitFile))
    return "cannot write " + relitFile;
  return std::string();
}

// Takes the smaller and larger bound on each axis, so a rectangle stored with its limits swapped
// still works. Points on the border count as inside, and a NaN coordinate counts as outside.
bool InsideWorld(const CGrid& g, double x, double y) {
  return x >= std::min(g.m_dXMin, g.m_dXMax) && x <= std::max(g.m_dXMin, g.m_dXMax) &&
         y >= std::min(g.m_dYMin, g.m_dYMax) && y <= std::max(g.m_dYMin, g.m_dYMax);
}

// The shortest text that reads back as the same double.
std::string RoundTrip(double v) {
  char buf[64];
  // Without a precision argument to_chars picks the shortest exact form, so 0.1 gives "0.1" and
  // 100.0 gives "100", and 64 characters are ample for a double. It writes no terminating zero, so
  // the string is built from the two pointers.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Carries out the scripted constraints and curves through the operations
// the 2D view's tools use. False, with the message in `error`, for a point
// outside the world rectangle.
bool RunScript(CGrid& grid, const std::vector<CScriptStep>& steps, std::string& error) {
  // Carried from step to step, so a weight affects only what follows it: with a curve, --weight 50
  // and a second curve, the first gets 1000 and the second 50.
  double weight = kDefaultCurveWeight;
  for (const CScriptStep& s : steps) {
    const std::vector<double>& v = s.vValues;
    if (s.bWeight) {
      weight = v[0];
      continue;
    }
    // A point constraint has one coordinate pair followed by other values, so the step is the full
    // length and the loop runs once: --pin has 3 values and k goes from 0 to 3. A curve advances
    // by pairs, k = 0, 2, 4 for three points. All points are tested before the step touches the
    // grid, though earlier steps have already been applied.
    for (size_t k = 0; k + 1 < v.size(); k += s.iFlags ? v.size() : 2)
      if (!InsideWorld(grid, v[k], v[k + 1])) {
        error = s.sOption + ": the point " + RoundTrip(v[k]) + " " + RoundTrip(v[k + 1]) +
                " lies outside the world rectangle " + RoundTrip(grid.m_dXMin) + " " +
                RoundTrip(grid.m_dYMin) + " " + RoundTrip(grid.m_dXMax) + " " +
                RoundTrip(grid.m_dYMax);
        return false;
      }
    if (s.iFlags) {
      CPointCstr r;
      r.m_dX = v[0];
      r.m_dY = v[1];
      r.m_iFlags = s.iFlags;
      size_t next = 2;
      // The index moves past the height only when one was given. --pin-slope takes the height from
      // v[2] and the slopes from v[3] and v[4]; --slope has no height, so it takes the surface's
      // own at that point and its slopes are v[2] and v[3].
      r.m_dHeight = (s.iFlags & CSTR_POSITION) ? v[next++] : grid.SurfaceHeightAt(r.m_dX, r.m_dY);
      if (s.iFlags & CSTR_NORMAL) {
        r.m_dGradX = v[next];
        r.m_dGradY = v[next + 1];
      }
      grid.AddPointCstr(r);
    } else {
      std::list<std::unique_ptr<CPointCstr>> points;
      for (size_t k = 0; k + 1 < v.size(); k += 2) {
        auto p = std::make_unique<CPointCstr>();
        p->m_dX = v[k];
        p->m_dY = v[k + 1];
        // Curve points are given in the plane only, so each starts at the height the surface has
        // there.
        p->m_dHeight = grid.SurfaceHeightAt(p->m_dX, p->m_dY);
        points.push_back(std::move(p));
      }
      grid.AddContour(points, s.iCurveType, s.bClosed ? 1 : 0);
      // As the attributes dialog applies weights to all of a curve's nodes.
      grid.m_lstCurves.front()->SetAllNodeWeights(weight, weight, weight, weight);
    }
  }
  return true;
}

}  // namespace

void PrintBatchHelp(std::ostream& out) {
  out << "Usage: photorelief-batch [options]\n"
         "Solves and exports a scene without a window. Options are carried out in this\n"
         "order, whatever their order on the line (the constraints and curves among\n"
         "themselves in the order given):\n"
         "  --seed N              seed the random generator (default: the time of day)\n"
         "                        (the start-up grid is always made: level 5, 0...100)\n"
         "  --image FILE          read the photograph: a BMP, PNG or JPEG, told by its\n"
         "                        first bytes (a JPEG turned upright by its EXIF tag)\n"
         "  --level L             then a new grid at level L (1 ... the max level, 7); it\n"
         "                        takes the photograph's proportions, the shorter side\n"
         "                        100 (0...100 square without --image); --image alone\n"
         "                        makes such a grid at level 5\n"
         "  --load FILE.grid      or load a grid file (its rectangle stays)\n"
         "  --depth FILE          a depth map the surface follows softly, carried out after\n"
         "                        the grid is made and before the constraints and curves:\n"
         "                        a grey or colour PNG, JPEG or BMP (colour by its\n"
         "                        luminance) laid over the world rectangle, black low and\n"
         "                        white high; a --png16 export gives back its own heights,\n"
         "                        any other map 0 ... 20 % of the rectangle's shorter side\n"
         "  --depth-from-photo    or take the photograph's brightness as the map (--image)\n"
         "  --depth-range Z0 Z1   the heights of black and white\n"
         "  --depth-invert        white gives Z0 and black Z1 (a map of distances)\n"
         "  --depth-weight W      how closely the surface follows the map, relative to the\n"
         "                        default 1 (above 0, at most 1e6); pins and curves win\n"
         "  --pin X Y H           a position constraint: height H at world (X, Y)\n"
         "  --slope X Y DX DY     a normal constraint: slopes dh/dx = DX, dh/dy = DY\n"
         "  --pin-slope X Y H DX DY  both at one point\n"
         "  --curve TYPE X0 Y0 X1 Y1 ...  a curve through the world points; TYPE is\n"
         "                        p (position discontinuity), n (normal discontinuity),\n"
         "                        f (fairness) or a combination such as pn\n"
         "  --closed-curve TYPE X0 Y0 ...  the same, closed (three points or more)\n"
         "  --weight W            curvature and torsion weight of every node of the\n"
         "                        curves after it (0 ... 10000, default 1000)\n"
         "  --basis none|simple|new|direct   the solver's basis (direct: an exact solve)\n"
         "  --hr                  switch to high resolution, transmitting the solution\n"
         "  --ticks N             run N solver ticks\n"
         "  --converge MAXTICKS   or run ticks until the solver converges (at most MAXTICKS)\n"
         "  --probe X Y           print 'probe X Y H', H the height at world (X, Y) with\n"
         "                        the digits that read back as the same double, or\n"
         "                        'probe X Y outside' off the world rectangle; repeatable\n"
         "  --save FILE.grid      save the grid file (lights only with --save-lights)\n"
         "  --save-lights         answer yes to the lighting question of --save\n"
         "  --force               overwrite write-protected files with --save, --vrml,\n"
         "                        --heightfield and the exports (refused without it), and\n"
         "                        an existing picture.jpg with --texture\n"
         "  --vrml FILE.wrl       export the mesh as VRML 2.0; its texture is always the\n"
         "                        picture.jpg beside it (without --image the tool says\n"
         "                        \"can't save as VRML without texture file\" and writes it\n"
         "                        all the same)\n"
         "  --texture             with --vrml and --image, also write the photograph as the\n"
         "                        JPEG picture.jpg beside the .wrl, the texture it refers to\n"
         "                        (an existing picture.jpg is kept unless --force is given)\n"
         "  --stl FILE.stl        export a closed binary STL solid for printing: the surface\n"
         "                        on top (depth gaps closed by steep walls), walls around\n"
         "                        the border and a flat base; its sizes in millimetres:\n"
         "    --width-mm W        the width along x (default 100; y keeps the proportions);\n"
         "                        also scales --obj (to millimetres) and --glb (to metres)\n"
         "    --depth-mm D        the relief depth, lowest to highest point (default 10)\n"
         "    --base-mm B         the base under the lowest point (default 2)\n"
         "    --true-scale        instead of --depth-mm: heights scaled like x and y, so the\n"
         "                        relief keeps the model's own proportions\n"
         "  --3mf FILE.3mf        export the same solid as a 3MF package for slicers, in\n"
         "                        millimetres, with the sizes of --stl\n"
         "  --obj FILE.obj        export a Wavefront OBJ with FILE.mtl and, with --image,\n"
         "                        the photograph beside it (a JPEG as FILE_texture.jpg,\n"
         "                        the file as read; else FILE_texture.png); Y up (a\n"
         "                        world point x, y of height h is written x, h, -y), with\n"
         "                        vertex normals, in world units unless --width-mm is given\n"
         "  --glb FILE.glb        export binary glTF 2.0 with the photograph embedded (a\n"
         "                        JPEG as the file read, another kind as a PNG); Y up\n"
         "                        as the OBJ, with vertex normals, in world units unless\n"
         "                        --width-mm is given\n"
         "  --close-gaps          close the depth gaps of --vrml, --obj and --glb with walls\n"
         "                        across each gap, as the STL does (default: holes)\n"
         "  --png16 FILE.png W H  export the heights as a 16-bit grey PNG of W x H samples,\n"
         "                        lowest height black, highest white, the mapping in its\n"
         "                        text chunks (W, H at most 16384, W x H at most 16777216)\n"
         "  --normal-map FILE.png W H  export the surface normals as an 8-bit RGB PNG of\n"
         "                        W x H samples sampled like --png16 (red +x, green +y up\n"
         "                        the picture, blue towards the viewer)\n"
         "  --heightfield FILE W H  export a W x H height field (W, H at most 16384,\n"
         "                        W x H at most 16777216)\n"
         "  --scissors IMAGE C0 R0 C1 R1  print the live-wire path from pixel (C1, R1)\n"
         "                        to the seed (C0, R0)\n"
         "  --remove-light L THETA PHI R G B  a light that lit the photograph: L is 1 ... 4\n"
         "                        or ambient, THETA (0 ... 180) the angle from the viewer's\n"
         "                        axis, PHI (0 ... 360) the angle in the image plane from +x,\n"
         "                        R G B its intensity (0 ... 1); repeatable, lights loaded\n"
         "                        with --load are kept unless set here\n"
         "  --add-light L THETA PHI R G B  a light to light the photograph anew; repeatable\n"
         "  --kd FILE.bmp         after solving, write the diffuse map: the photograph divided\n"
         "                        by the removed lights at each pixel's surface normal\n"
         "  --relit FILE.bmp      after solving, write the photograph re-lit: the diffuse map\n"
         "                        times the added lights (both need --image and a removed light)\n"
         "  --stats               print 'stats points=P cells=C constraints=K iterations=I\n"
         "                        ticks=T converged=0|1'\n"
         "  --help                this text\n"
         "  --                    ends the options (nothing may follow it)\n"
         "The model's console trace goes to standard output. Exit status 0 on success, 2\n"
         "with a one-line message on standard error for an unknown option, a missing or\n"
         "bad value, a constraint or curve point outside the world rectangle, a height,\n"
         "slope or coordinate beyond a grid file's bounds (1e30, 1e30, 1e9), a result\n"
         "beyond what the file it is written to holds, or a file that cannot be read or\n"
         "written (nothing is written then).\n";
}

namespace {

// The depth map of --depth or --depth-from-photo with its mapping, once the
// grid is made and before the constraints and curves.
bool TakeDepthMap(CGrid& grid, const CBatchOptions& o, const Global::CPhoto& picture,
                  std::string& error) {
  if (o.sDepth.empty() && !o.bDepthFromPhoto) return true;
  auto map = std::make_unique<CDepthMap>();
  map->m_Mapping = o.depthMapping;
  std::string why;
  if (o.bDepthFromPhoto) {
    DepthMapFromPicture(picture.rgb.data(), picture.width, picture.height,
                        static_cast<size_t>(3) * picture.width, *map);
  } else if (!ReadDepthMapFile(o.sDepth, *map, why)) {
    error = "cannot read the depth map " + o.sDepth + ": " + why;
    return false;
  }
  grid.SetDepthMap(std::move(map));
  return true;
}

// The grid the steps work on: the photograph read, the grid loaded or made
// over it, the lights set, the photograph attached, the script carried out
// and the solver's basis and resolution chosen. False with the message in
// `error`.
bool PrepareGrid(CGrid& grid, const CBatchOptions& o, Global::CPhoto& picture, std::string& error) {
  // The photograph is read first: a new grid takes its proportions.
  std::vector<unsigned char> photo;
  int photoW = 0, photoH = 0;
  std::string why, jpeg;
  if (!o.sImage.empty() && !ReadImage(o.sImage, photo, photoW, photoH, why, &jpeg)) {
    error = "cannot read the image " + o.sImage + (why.empty() ? "" : ": " + why);
    return false;
  }
  if (!o.sLoad.empty()) {
    if (!grid.Load(o.sLoad.c_str())) {
      error = "cannot load " + o.sLoad;
      return false;
    }
  } else if (o.iLevel >= 0 || !o.sImage.empty()) {
    // As "New Grid" does for a typed rectangle: the photograph's proportions
    // with the shorter side 100 (0...100 square without a photograph).
    const double dx = o.sImage.empty() ? 100.0 : photoW;
    const double dy = o.sImage.empty() ? 100.0 : photoH;
    // The tree has g_iMaxLevel levels: a deeper start level cannot be made.
    if (o.iLevel > g_iMaxLevel) {
      error = "the level must lie between 1 and " + std::to_string(g_iMaxLevel);
      return false;
    }
    if (!grid.NewGrid(o.iLevel >= 0 ? o.iLevel : grid.m_iLevel, dx, dy)) {
      error = "cannot make a grid over the photograph " + o.sImage;
      return false;
    }
  }
  for (const CBatchOptions::CLight& l : o.vLights) {
    grid.SetLightActive(l.index, l.category);
    grid.SetLightAngles(l.index, l.category, l.theta, l.phi);
    grid.SetLightIntensity(l.index, l.category, l.rgb);
  }
  const bool relight = !o.sKd.empty() || !o.sRelit.empty();
  std::string attachWhy;
  if (!o.sImage.empty() && !AttachImage(grid, photo, photoW, photoH, relight, attachWhy)) {
    error = "cannot keep the image " + o.sImage + (attachWhy.empty() ? "" : ": " + attachWhy);
    return false;
  }
  picture.rgb = std::move(photo);
  picture.width = photoW;
  picture.height = photoH;
  picture.jpeg = std::move(jpeg);  // a JPEG photograph goes into the exports as it is
  if (!TakeDepthMap(grid, o, picture, error)) return false;
  if (!RunScript(grid, o.vSteps, error)) return false;
  if (o.iBasis >= 0) grid.SetBasisMode(o.iBasis);
  if (o.bHighRes) grid.Post(OP_TO_HR_TRANSMIT);
  return true;
}

// Runs the solver ticks --ticks or --converge ask for; returns how many ran.
int RunTicks(CGrid& grid, const CBatchOptions& o) {
  int ticks = 0;
  if (o.iTicks >= 0) {
    for (; ticks < o.iTicks; ++ticks) grid.UpdateGrid();
  } else if (o.iConverge >= 0) {
    while (ticks < o.iConverge && grid.m_bRunSolver) {
      grid.UpdateGrid();
      ++ticks;
    }
  }
  return ticks;
}

void PrintProbes(CGrid& grid, const CBatchOptions& o, std::ostream& out) {
  for (const auto& p : o.vProbes) {
    out << "probe " << p.sX << ' ' << p.sY << ' ';
    if (std::isfinite(p.dX) && std::isfinite(p.dY) && InsideWorld(grid, p.dX, p.dY))
      out << RoundTrip(grid.GetHeightAt(grid.WorldToU(p.dX), grid.WorldToV(p.dY))) << std::endl;
    else
      out << "outside" << std::endl;
  }
}

// The grid file, the VRML with its texture, the other exports and the
// height field, each when asked for. False with the message in `error`.
bool WriteFiles(CGrid& grid, const CBatchOptions& o, const Global::CPhoto& picture,
                std::string& error) {
  const auto cannotWrite = [&error](const std::string& file) {
    error = "cannot write " + file;
    return false;
  };
  if (!o.sSave.empty() && !grid.Save(o.sSave.c_str(), o.bForce)) return cannotWrite(o.sSave);
  if (!o.sVrml.empty()) {
    if (grid.m_iImageWidth < 0) std::cout << "can't save as VRML without texture file" << std::endl;
    // The texture is the file the VRML refers to; an existing one is kept
    // unless --force says otherwise.
    const std::string texture = VrmlTextureFile(o.sVrml);
    if (o.bTexture && !o.bForce &&
        std::filesystem::exists(std::filesystem::symlink_status(texture))) {
      error = "--texture: " + texture + " exists (give --force to replace it)";
      return false;
    }
    if (!grid.SaveVRML(o.sVrml.c_str(), o.sImage.c_str(), o.bForce, o.bCloseGaps))
      return cannotWrite(o.sVrml);
    std::string why;
    if (o.bTexture && !WriteJpegTexture(picture, texture, o.bForce, why)) {
      error = "cannot write " + texture + ": " + why;
      return false;
    }
  }
  const Global::CPhoto* textured = picture.Empty() ? nullptr : &picture;
  // --width-mm gives the OBJ millimetres and the glb metres, its unit;
  // without it both keep world units.
  const double worldWidth = std::fabs(grid.m_dXMax - grid.m_dXMin);
  CRenderOptions objShape, glbShape;
  objShape.bCloseGaps = glbShape.bCloseGaps = o.bCloseGaps;
  if (o.bWidthGiven) {
    objShape.dScale = o.stlSize.dWidthMM / worldWidth;
    objShape.szUnit = "millimetres";
    glbShape.dScale = o.stlSize.dWidthMM / 1000.0 / worldWidth;
  }
  if (!o.sStl.empty() && !ExportSTL(grid, o.sStl.c_str(), o.stlSize, o.bForce, nullptr))
    return cannotWrite(o.sStl);
  if (!o.s3mf.empty() && !Export3MF(grid, o.s3mf.c_str(), o.stlSize, o.bForce, nullptr))
    return cannotWrite(o.s3mf);
  if (!o.sNormalMap.empty() &&
      !ExportNormalMap(grid, o.sNormalMap.c_str(), o.iNormalW, o.iNormalH, o.bForce, nullptr))
    return cannotWrite(o.sNormalMap);
  if (!o.sObj.empty() &&
      !ExportOBJ(grid, o.sObj.c_str(), textured, o.bForce, nullptr, o.sImage.c_str(), objShape))
    return cannotWrite(o.sObj);
  if (!o.sGlb.empty() && !ExportGLB(grid, o.sGlb.c_str(), textured, o.bForce, nullptr, glbShape))
    return cannotWrite(o.sGlb);
  if (!o.sPng16.empty() &&
      !ExportHeightPNG(grid, o.sPng16.c_str(), o.iPng16W, o.iPng16H, o.bForce, nullptr))
    return cannotWrite(o.sPng16);
  if (!o.sHeightField.empty() &&
      !grid.WriteHeightField(o.sHeightField.c_str(), o.iFieldW, o.iFieldH, o.bForce))
    return cannotWrite(o.sHeightField);
  return true;
}

void PrintStats(const CGrid& grid, int ticks, std::ostream& out) {
  const int converged = grid.m_bRunSolver == 0 && g_iSolverState == SOLVER_CONVERGED;
  out << "stats points=" << grid.m_iNbAPoints << " cells=" << grid.m_pQuadTree->CountLeaves()
      << " constraints=" << grid.m_iNbConstraints << " iterations=" << grid.m_iNbIter
      << " ticks=" << ticks << " converged=" << converged << std::endl;
}

// Carries out the options in their fixed order: the grid, the ticks, the
// probes, the re-lighting, the files, the live-wire path and the stats.
int RunBatchOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CBatchOptions o;
  std::string error;
  CBatchHost host;
  if (!ParseOptions(argc, argv, o, error)) return Fail(err, error, host);
  if (o.bHelp) {
    PrintBatchHelp(out);
    return 0;
  }
  host.m_bYes = o.bSaveLights;

  std::srand(o.bSeed ? o.uSeed : static_cast<unsigned>(std::time(nullptr)));
  CGrid grid;
  grid.SetHost(&host);
  grid.Reset();
  Global::CPhoto picture;
  if (!PrepareGrid(grid, o, picture, error)) return Fail(err, error, host);
  const int ticks = RunTicks(grid, o);
  PrintProbes(grid, o, out);
  if (!o.sKd.empty() || !o.sRelit.empty()) {
    const std::string why = Relight(grid, o.sKd, o.sRelit);
    if (!why.empty()) return Fail(err, why, host);
  }
  if (!WriteFiles(grid, o, picture, error)) return Fail(err, error, host);
  if (o.bScissors) {
    const int rc = RunScissorsCommand(o.sScissorsImage.c_str(), o.aiScissors[0], o.aiScissors[1],
                                      o.aiScissors[2], o.aiScissors[3], out, err);
    if (rc != 0) return rc;
  }
  if (o.bStats) PrintStats(grid, ticks, out);
  grid.SetHost(nullptr);
  return 0;
}

}  // namespace

int RunBatch(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // No exception leaves the tool: what the model did not catch is reported
  // as a failure with its reason.
  try {
    // Errors the run detects itself come back as its return value. The handlers deal with
    // exceptions only and fall through to the status 2 below. bad_alloc has to be caught first
    // because it derives from std::exception, whose handler would otherwise take it and print the
    // library's wording.
    return RunBatchOptions(argc, argv, out, err);
  } catch (const std::bad_alloc&) {
    err << "photorelief-batch: not enough memory" << std::endl;
  } catch (const std::exception& e) {
    err << "photorelief-batch: " << e.what() << std::endl;
  }
  return 2;
}
