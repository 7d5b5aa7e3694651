// The STL, OBJ, glTF, 16-bit PNG and JPEG-texture exports, each read back by
// an independent reader: admesh (a closed solid of the asked size), assimp
// (the VRML mesh's counts, axes and sizes), the Khronos glTF validator (no
// errors), three.js's loaders (normals and holes as a renderer meets them)
// and ImageMagick (depth, size and the grey values of a known plane). A test
// whose reader is not installed skips with a message.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "io/Bmp.h"
#include "io/ExportCommands.h"
#include "io/ImageFile.h"
#include "io/Jpeg.h"
#include "io/SurfaceMesh.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TestSupport.h"

namespace {

// The number after "label" in a reader's report (NaN when absent).
double Field(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return NAN;
  size_t k = at + label.size();
  while (k < text.size() && (text[k] == ' ' || text[k] == ':' || text[k] == '=')) ++k;
  return std::atof(text.c_str() + k);
}

// A 160 x 120 photograph with a bright disc, written as a BMP.
std::string WritePhoto(const CTempDir& dir) {
  const int w = 160, h = 120;
  std::vector<unsigned char> rgb(3 * w * h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const bool disc = (c - 80) * (c - 80) + (r - 60) * (r - 60) < 900;
      unsigned char* p = &rgb[3 * (r * w + c)];
      p[0] = disc ? 230 : static_cast<unsigned char>(c);
      p[1] = disc ? 200 : static_cast<unsigned char>(r * 2);
      p[2] = disc ? 40 : 90;
    }
  const std::string path = dir.File("photo.bmp");
  CConsoleCapture quiet;
  EXPECT_TRUE(Global::SaveBMP(path.c_str(), rgb.data(), w, h, 1));
  return path;
}

// A scene over the photograph (0 ... 133.3 x 0 ... 100): a pinned dome with
// a [p] cut and an [n] crease, so that the mesh has holes and split sides.
std::vector<std::string> Scene(const std::string& photo) {
  return {"--seed", "1",       "--image", photo, "--level", "3",     "--pin", "66",         "50",
          "20",     "--pin",   "10",      "10",  "0",       "--pin", "120",   "90",         "0",
          "--pin",  "10",      "90",      "0",   "--curve", "p",     "30",    "0",          "30",
          "100",    "--curve", "n",       "40",  "70",      "120",   "70",    "--converge", "3000"};
}

// Distinct vertices used by the faces of a VRML export and its face count.
void VrmlCounts(const std::string& wrl, size_t& vertices, size_t& faces) {
  std::ifstream in(wrl);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t from = text.find("coordIndex ["), to = text.find("]", from);
  std::istringstream list(text.substr(from + 12, to - from - 12));
  std::set<int> used;
  faces = 0;
  std::string token;
  while (list >> token) {
    const int v = std::atoi(token.c_str());
    if (v == -1)
      ++faces;
    else
      used.insert(v);
  }
  vertices = used.size();
}

TEST(ExportsTest, StlIsAClosedSolidOfTheAskedSizeForAdmesh) {
  if (!Have("admesh")) GTEST_SKIP() << "admesh is not installed: the STL reader check is skipped";
  CTempDir dir;
  const std::string photo = WritePhoto(dir);
  struct Case {
    std::vector<std::string> sizes;
    double x, y, z, base;  // expected extents and base in mm
  } cases[] = {
      {{}, 100, 75, 12, 2},
      {{"--width-mm", "40", "--depth-mm", "5", "--base-mm", "1.5"}, 40, 30, 6.5, 1.5},
      {{"--width-mm", "200", "--depth-mm", "0", "--base-mm", "3"}, 200, 150, 3, 3},
  };
  for (const Case& c : cases) {
    const std::string stl = dir.File("relief.stl");
    std::vector<std::string> args = Scene(photo);
    args.insert(args.end(), {"--stl", stl});
    args.insert(args.end(), c.sizes.begin(), c.sizes.end());
    const CBatchRun r = Batch(args);
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string report = Shell("admesh '" + stl + "'");
    for (const char* zero :
         {"Degenerate facets", "Edges fixed", "Facets removed", "Facets added", "Facets reversed",
          "Backwards edges", "Normals fixed", "Total disconnected facets"})
      EXPECT_EQ(Field(report, zero), 0) << zero << "\n" << report;
    EXPECT_EQ(Field(report, "Number of parts"), 1) << report;
    EXPECT_NE(report.find("No holes need to be filled."), std::string::npos) << report;
    EXPECT_NEAR(Field(report, "Min X ="), 0, 1e-4);
    EXPECT_NEAR(Field(report, "Max X ="), c.x, 1e-4);
    EXPECT_NEAR(Field(report, "Min Y ="), 0, 1e-4);
    EXPECT_NEAR(Field(report, "Max Y ="), c.y, 1e-4);
    EXPECT_NEAR(Field(report, "Min Z ="), 0, 1e-4);
    EXPECT_NEAR(Field(report, "Max Z ="), c.z, 1e-4) << report;
    // At least the base, at most the bounding box.
    const double volume = Field(report, "Volume");
    EXPECT_GE(volume, 0.9999 * c.x * c.y * c.base);
    EXPECT_LE(volume, 1.0001 * c.x * c.y * c.z);
  }
}

// A real photograph as a new user has it, a phone-style JPEG (Debian's
// scikit-image sample "coffee", 150 x 100): the table pinned at 0, the
// coffee at 22, a closed [p] curve round the cup; the STL is a closed solid
// for admesh and the VRML texture is the photograph.
TEST(ExportsTest, RealJpegPhotographToAPrintableStl) {
  if (!Have("admesh")) GTEST_SKIP() << "admesh is not installed: the STL reader check is skipped";
  CTempDir dir;
  const std::string photo = std::string(PHOTORELIEF_TEST_DATA) + "/coffee.jpg";
  const std::string stl = dir.File("coffee.stl"), wrl = dir.File("coffee.wrl");
  std::vector<std::string> args = {"--seed", "1", "--image", photo, "--level", "4"};
  for (const char* corner : {"2 2", "148 2", "2 98", "148 98"}) {
    std::istringstream xy(corner);
    std::string x, y;
    xy >> x >> y;
    args.insert(args.end(), {"--pin", x, y, "0"});
  }
  args.insert(args.end(), {"--pin", "73", "72.5", "22", "--closed-curve", "p"});
  for (int k = 0; k < 16; ++k) {
    const double t = 2 * M_PI * k / 16;
    args.push_back(std::to_string(73 + 30.5 * std::cos(t)));
    args.push_back(std::to_string(69.5 + 27 * std::sin(t)));
  }
  args.insert(args.end(), {"--converge", "3000", "--probe", "73", "72.5", "--probe", "10", "50",
                           "--stl", stl, "--vrml", wrl, "--texture"});
  const CBatchRun r = Batch(args);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NEAR(Field(r.out, "probe 73 72.5 "), 22, 1e-3) << r.out;
  const std::string report = Shell("admesh '" + stl + "'");
  for (const char* zero : {"Degenerate facets", "Edges fixed", "Facets removed", "Facets added",
                           "Facets reversed", "Backwards edges", "Normals fixed"})
    EXPECT_EQ(Field(report, zero), 0) << zero << "\n" << report;
  EXPECT_EQ(Field(report, "Number of parts"), 1) << report;
  EXPECT_NEAR(Field(report, "Max X ="), 100, 1e-4);
  EXPECT_NEAR(Field(report, "Max Y ="), 66.6667, 1e-3);  // the photograph's 3 : 2
  Global::CPhoto texture;
  {
    CConsoleCapture quiet;
    ASSERT_TRUE(Global::ReadPhoto(dir.File("picture.jpg").c_str(), texture));
  }
  EXPECT_EQ(texture.width, 150);
  EXPECT_EQ(texture.height, 100);
}

TEST(ExportsTest, ObjHasTheVrmlMeshAndItsTextureForAssimp) {
  if (!Have("assimp"))
    GTEST_SKIP() << "assimp (assimp-utils) is not installed: the OBJ reader check is skipped";
  CTempDir dir;
  const std::string photo = WritePhoto(dir);
  const std::string obj = dir.File("relief.obj"), wrl = dir.File("relief.wrl");
  std::vector<std::string> args = Scene(photo);
  args.insert(args.end(), {"--vrml", wrl, "--obj", obj});
  const CBatchRun r = Batch(args);
  ASSERT_EQ(r.rc, 0) << r.err;
  size_t vertices = 0, faces = 0;
  VrmlCounts(wrl, vertices, faces);
  const std::string report = Shell("cd '" + dir.Path().string() + "' && assimp info relief.obj");
  EXPECT_EQ(Field(report, "Vertices:"), double(vertices)) << report;
  EXPECT_EQ(Field(report, "Faces:"), double(faces)) << report;
  EXPECT_NE(report.find("'relief_texture.png'"), std::string::npos) << report;
  // The texture beside it is the photograph.
  Global::CPhoto texture, original;
  {
    CConsoleCapture quiet;
    ASSERT_TRUE(Global::ReadPhoto(dir.File("relief_texture.png").c_str(), texture));
    ASSERT_TRUE(Global::ReadPhoto(photo.c_str(), original));
  }
  EXPECT_EQ(texture.rgb, original.rgb);
}

// A JPEG photograph goes into the glb (image/jpeg) and beside the OBJ
// (NAME_texture.jpg, named by the .mtl) as the file it was read from; one
// that its EXIF tag turns goes as a JPEG of the upright pixels the model
// holds, since the viewers of both formats ignore the tag.
TEST(ExportsTest, AJpegPhotographTravelsAsItsOwnFile) {
  CTempDir dir;
  const int w = 48, h = 32;
  std::vector<unsigned char> rgb(3 * w * h);
  for (size_t k = 0; k < rgb.size(); ++k) rgb[k] = static_cast<unsigned char>(k * 7 % 251);
  std::vector<unsigned char> encoded;
  std::string why;
  ASSERT_TRUE(Global::EncodeJPEG(rgb.data(), w, h, 90, encoded, why)) << why;
  const std::string upright(encoded.begin(), encoded.end());
  // An APP1 segment after the start of the image: EXIF, big-endian, one
  // entry, orientation 6 (turned a quarter clockwise).
  const std::string exif(
      "\xFF\xE1\x00\x22"
      "Exif\0\0MM\0\x2A\0\0\0\x08"
      "\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0"
      "\0\0\0\0",
      36);
  const std::string turned = upright.substr(0, 2) + exif + upright.substr(2);
  struct Case {
    const char* name;
    std::string file;
    int width, height;  // of the picture as the model holds it
    bool asItIs;
  };
  for (const Case& c :
       {Case{"upright", upright, w, h, true}, Case{"turned", turned, h, w, false}}) {
    SCOPED_TRACE(c.name);
    const std::string photo = dir.File(std::string(c.name) + ".jpg");
    WriteFile(photo, c.file);
    const std::string obj = dir.File(std::string(c.name) + ".obj");
    const std::string glb = dir.File(std::string(c.name) + ".glb");
    const CBatchRun r = Batch({"--seed", "1", "--image", photo, "--level", "2", "--ticks", "2",
                               "--obj", obj, "--glb", glb});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string texture = dir.File(std::string(c.name) + "_texture.jpg");
    EXPECT_FALSE(std::ifstream(dir.File(std::string(c.name) + "_texture.png")));
    EXPECT_NE(ReadFile(dir.File(std::string(c.name) + ".mtl"))
                  .find("map_Kd " + std::string(c.name) + "_texture.jpg\n"),
              std::string::npos);
    const std::string written = ReadFile(texture), bundle = ReadFile(glb);
    EXPECT_NE(bundle.find("\"mimeType\":\"image/jpeg\""), std::string::npos);
    EXPECT_EQ(bundle.find("image/png"), std::string::npos);
    EXPECT_EQ(written == c.file, c.asItIs);
    EXPECT_EQ(bundle.find(c.file) != std::string::npos, c.asItIs);
    // Either way the texture shows the picture as the model holds it.
    Global::CPhoto back;
    {
      CConsoleCapture quiet;
      ASSERT_TRUE(Global::ReadPhoto(texture.c_str(), back));
    }
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_EQ(Global::JpegOrientation(reinterpret_cast<const unsigned char*>(written.data()),
                                      written.size()),
              1);
    EXPECT_NE(bundle.find(written), std::string::npos);
  }
}

std::string NodePrefix() {
  if (const char* p = std::getenv("PHOTORELIEF_THREE_PREFIX")) return p;
  return PHOTORELIEF_BUILD_DIR;
}

// Prints the validator's counts and, read from the file itself, how many
// vertices the faces use: "errors=E warnings=W vertices=V used=U".
const char* kValidate = R"JS(
const fs = require('fs');
const validator = require(process.argv[2] + '/node_modules/gltf-validator');
const bytes = fs.readFileSync(process.argv[3]);
const json = JSON.parse(bytes.toString('utf8', 20, 20 + bytes.readUInt32LE(12)));
const bin = 28 + bytes.readUInt32LE(12);
const prim = json.meshes[0].primitives[0], acc = json.accessors[prim.indices];
const view = json.bufferViews[acc.bufferView], used = new Set();
for (let k = 0; k < acc.count; ++k) used.add(bytes.readUInt32LE(bin + (view.byteOffset || 0) + 4 * k));
validator.validateBytes(new Uint8Array(bytes)).then((report) => {
  const i = report.issues;
  console.log(`errors=${i.numErrors} warnings=${i.numWarnings} vertices=${report.info.totalVertexCount} used=${used.size}`);
  for (const m of i.messages) if (m.severity <= 1) console.log(m.code, m.message, m.pointer || '');
}, (e) => { console.log('failed ' + e); process.exit(3); });
)JS";
TEST(ExportsTest, GlbPassesTheKhronosValidator) {
  if (!Have("node")) GTEST_SKIP() << "node is not installed: the glTF validator check is skipped";
  if (!std::ifstream(NodePrefix() + "/node_modules/gltf-validator/package.json"))
    GTEST_SKIP() << "gltf-validator is not installed (npm install --prefix " << NodePrefix()
                 << " gltf-validator): the glTF check is skipped";
  CTempDir dir;
  const std::string photo = WritePhoto(dir), script = dir.File("validate.js");
  std::ofstream(script) << kValidate;
  // Textured or not, with the gaps open or closed: no error or warning
  // (normals of unit length among the checks), and every vertex is used
  // (the [p] cut's finest cells lie wholly in the gap) and counted by the
  // console as the validator counts it.
  // The same photograph as a JPEG, which goes in as image/jpeg.
  const std::string jpeg = dir.File("photo.jpg");
  {
    CConsoleCapture quiet;
    Global::CPhoto picture;
    std::vector<unsigned char> bytes;
    std::string why;
    ASSERT_TRUE(Global::ReadPhoto(photo.c_str(), picture));
    ASSERT_TRUE(
        Global::EncodeJPEG(picture.rgb.data(), picture.width, picture.height, 90, bytes, why));
    WriteFile(jpeg, std::string(bytes.begin(), bytes.end()));
  }
  for (const char* variant : {"textured", "plain", "closed gaps", "JPEG texture"}) {
    const std::string glb = dir.File("relief.glb");
    std::vector<std::string> args = Scene(variant == std::string("JPEG texture") ? jpeg : photo);
    if (variant == std::string("plain")) args = {"--seed", "1", "--level", "2", "--ticks", "3"};
    if (variant == std::string("closed gaps")) args.push_back("--close-gaps");
    args.insert(args.end(), {"--glb", glb});
    const CBatchRun r = Batch(args);
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string report = Shell("node '" + script + "' '" + NodePrefix() + "' '" + glb + "'");
    EXPECT_NE(report.find("errors=0 warnings=0"), std::string::npos) << variant << "\n" << report;
    const double vertices = Field(r.console, "ExportGLB\t\t");
    EXPECT_EQ(Field(report, "vertices="), vertices) << variant << "\n" << report;
    EXPECT_EQ(Field(report, "used="), vertices) << variant << "\n" << report;
  }
}

// A plane h = 0.1 (x - 50) + 0.2 (y - 50) over 0 ... 100: lowest -15 at
// (0, 0), highest 15 at (100, 100); the grey of a sample is its height's
// place between them.
TEST(ExportsTest, HeightPngHasDepth16TheRasterAndThePlanesGreys) {
  if (!Have("convert") || !Have("identify")) GTEST_SKIP() << "ImageMagick is not installed";
  CTempDir dir;
  const std::string png = dir.File("heights.png"), raw = dir.File("heights.gray");
  const int w = 5, h = 3;
  const CBatchRun r =
      Batch({"--seed", "1", "--level", "4", "--pin-slope", "50", "50", "0", "0.1", "0.2",
             "--converge", "3000", "--png16", png, std::to_string(w), std::to_string(h)});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(Shell("identify -format '%w %h %z %[colorspace]' '" + png + "'"), "5 3 16 Gray");
  const std::string props = Shell("identify -verbose '" + png + "'");
  // The solver stops within 1e-6 of the height range (30) of the plane.
  EXPECT_NEAR(Field(props, "HeightMin"), -15, 30e-6) << props;
  EXPECT_NEAR(Field(props, "HeightMax"), 15, 30e-6) << props;
  int rc = 1;
  Shell("convert '" + png + "' -depth 16 -endian MSB gray:'" + raw + "'", &rc);
  ASSERT_EQ(rc, 0);
  std::ifstream in(raw, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), size_t(2 * w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double wx = 100.0 * x / (w - 1), wy = 100.0 * (h - 1 - y) / (h - 1);  // top row: ymax
      const double height = 0.1 * (wx - 50) + 0.2 * (wy - 50);
      const int grey = bytes[2 * (y * w + x)] << 8 | bytes[2 * (y * w + x) + 1];
      EXPECT_NEAR(grey, (height + 15) / 30 * 65535, 3) << x << " " << y;
    }
}

// --texture writes the photograph as the picture.jpg the VRML refers to,
// keeps an existing one unless --force is given.
TEST(ExportsTest, VrmlTextureIsThePhotographAsPictureJpg) {
  CTempDir dir;
  const std::string photo = WritePhoto(dir), wrl = dir.File("scene.wrl"),
                    jpg = dir.File("picture.jpg");
  const std::vector<std::string> args = {"--seed", "1",      "--image", photo,      "--level",
                                         "2",      "--vrml", wrl,       "--texture"};
  CBatchRun r = Batch(args);
  ASSERT_EQ(r.rc, 0) << r.err;
  Global::CPhoto written, original;
  {
    CConsoleCapture quiet;
    ASSERT_TRUE(Global::ReadPhoto(jpg.c_str(), written));
    ASSERT_TRUE(Global::ReadPhoto(photo.c_str(), original));
  }
  ASSERT_EQ(written.width, 160);
  ASSERT_EQ(written.height, 120);
  double sum = 0;
  for (size_t k = 0; k < written.rgb.size(); ++k) sum += std::abs(written.rgb[k] - original.rgb[k]);
  EXPECT_LT(sum / written.rgb.size(), 3.0);
  // An existing picture.jpg stays without --force, and the VRML is not written.
  std::ofstream(jpg) << "mine";
  std::remove(wrl.c_str());
  r = Batch(args);
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("picture.jpg exists (give --force to replace it)"), std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFile(jpg), "mine");
  EXPECT_FALSE(std::ifstream(wrl).good());
  std::vector<std::string> forced = args;
  forced.push_back("--force");
  r = Batch(forced);
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(ReadFile(jpg), "mine");
}

// The mesh the exports share is the VRML mesh: the same faces in the same
// order, and with the gaps kept exactly the marked triangles more.
TEST(ExportsTest, SharedMeshIsTheVrmlMesh) {
  CTempDir dir;
  const std::string grid = dir.File("scene.grid"), wrl = dir.File("scene.wrl");
  std::vector<std::string> args = Scene(WritePhoto(dir));
  args.insert(args.end(), {"--save", grid, "--vrml", wrl});
  ASSERT_EQ(Batch(args).rc, 0);
  CGlobalsGuard guard;
  CConsoleCapture quiet;
  CGrid g;
  ASSERT_TRUE(g.Load(grid.c_str()));
  const CSurfaceMesh open = BuildSurfaceMesh(g, false), closed = BuildSurfaceMesh(g, true);
  std::ostringstream faces;
  for (int t = 0; t < open.TriangleCount(); ++t)
    faces << "\t\t\t " << open.vTriangles[3 * t] << ", " << open.vTriangles[3 * t + 1] << ", "
          << open.vTriangles[3 * t + 2] << ", -1,\n";
  // The VRML of the loaded grid, written again, holds the same face lines.
  const std::string again = dir.File("again.wrl");
  ASSERT_TRUE(g.SaveVRML(again.c_str(), ""));
  const std::string text = ReadFile(again);
  const size_t from = text.find("coordIndex [\n") + 13;
  EXPECT_EQ(text.substr(from, text.find("\t\t ]", from) - from), faces.str());
  EXPECT_EQ(open.VertexCount(), closed.VertexCount());
  EXPECT_GT(closed.TriangleCount(), open.TriangleCount());
}

// The menu's commands: each asks through the host (the STL sizes first),
// writes with the photograph the grid holds, and "Save VRML" offers the
// texture, asking again before it replaces one.
TEST(ExportsTest, MenuCommandsAskThroughTheHostAndWriteWithTheGridsPhotograph) {
  CGlobalsGuard guard;
  CConsoleCapture console;
  CTempDir dir;
  CRecordingHost host;
  CGrid grid;
  grid.SetHost(&host);
  grid.Reset();
  Global::CPhoto photo;
  ASSERT_TRUE(Global::ReadPhoto(WritePhoto(dir).c_str(), photo));
  ASSERT_TRUE(grid.SetPhotograph(photo.rgb.data(), photo.width, photo.height, 3 * photo.width));

  // STL: Cancel in the sizes dialog asks for no file; OK writes.
  ExportSTLCommand(grid);
  EXPECT_EQ(host.CountCalls("AskStlSizes 100.000000 10.000000 2.000000"), 1);
  EXPECT_EQ(host.CountCalls("ChooseFile"), 0);
  host.m_qStlSizes.push_back({50, 4, 1});
  host.m_qFiles.push_back(dir.File("m.stl"));
  ExportSTLCommand(grid);
  EXPECT_EQ(host.CountCalls("ChooseFile please input STL file name *.stl"), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.File("m.stl")));
  ExportSTLCommand(grid);  // the sizes last used are offered again
  EXPECT_EQ(host.CountCalls("AskStlSizes 50.000000 4.000000 1.000000"), 1);

  host.m_qFiles = {dir.File("m.obj"), dir.File("m.glb"), dir.File("m.png")};
  ExportOBJCommand(grid, nullptr);
  ExportGLBCommand(grid);
  ExportHeightPNGCommand(grid);
  for (const char* f : {"m.obj", "m.mtl", "m_texture.png", "m.glb", "m.png"})
    EXPECT_TRUE(std::filesystem::exists(dir.File(f))) << f;
  for (const char* call : {"ChooseFile please input OBJ file name *.obj",
                           "ChooseFile please input glTF file name *.glb",
                           "ChooseFile please input height map file name *.png"})
    EXPECT_EQ(host.CountCalls(call), 1) << call;
  Global::CPhoto heights;
  ASSERT_TRUE(Global::ReadPhoto(dir.File("m.png").c_str(), heights));
  EXPECT_EQ(heights.width, 160);  // the photograph's raster
  EXPECT_EQ(heights.height, 120);

  // Save VRML: yes writes picture.jpg; with one there, a second yes replaces it.
  const std::string jpg = dir.File("picture.jpg");
  host.m_qFiles.push_back(dir.File("s.wrl"));
  host.m_qAnswers = {1};
  grid.SaveVRMLCommand("photo.bmp");
  ASSERT_TRUE(std::filesystem::exists(jpg));
  std::ofstream(jpg) << "mine";
  host.m_qFiles.push_back(dir.File("s.wrl"));
  host.m_qAnswers = {1, 0};
  grid.SaveVRMLCommand("photo.bmp");
  EXPECT_EQ(ReadFile(jpg), "mine");
  host.m_qFiles.push_back(dir.File("s.wrl"));
  host.m_qAnswers = {1, 1};
  grid.SaveVRMLCommand("photo.bmp");
  EXPECT_NE(ReadFile(jpg), "mine");
  EXPECT_EQ(host.CountCalls("Ask Write the photograph as " + jpg + " for the VRML file ?"), 3);
  EXPECT_EQ(host.CountCalls("Ask The file " + jpg + " exists. Replace it ?"), 2);
  grid.SetHost(nullptr);
}

// --- as renderers read them: three.js's loaders -------------------------------------------

// Every triangle corner three.js's OBJ, glTF or VRML loader reads from a
// file, one line each: "c X Y Z" and the normal "NX NY NZ" when it has one.
const char* kThreeCorners = R"JS(
import fs from 'fs';
globalThis.document = { createElementNS: () => ({ style: {}, addEventListener() {}, removeEventListener() {}, setAttribute() {} }) };
globalThis.self = globalThis;
const jsm = process.argv[2] + '/node_modules/three/examples/jsm/loaders/', file = process.argv[3];
let root;
if (file.endsWith('.obj')) {
  const { OBJLoader } = await import(jsm + 'OBJLoader.js');
  root = new OBJLoader().parse(fs.readFileSync(file, 'utf8'));
} else if (file.endsWith('.wrl')) {
  const { VRMLLoader } = await import(jsm + 'VRMLLoader.js');
  root = new VRMLLoader().parse(fs.readFileSync(file, 'utf8'), '');
} else {
  const { GLTFLoader } = await import(jsm + 'GLTFLoader.js');
  const b = fs.readFileSync(file);
  root = (await new Promise((ok, no) => new GLTFLoader().parse(
      b.buffer.slice(b.byteOffset, b.byteOffset + b.length), '', ok, no))).scene;
}
const lines = [];
root.traverse(o => {
  if (!o.isMesh) return;
  const g = o.geometry, p = g.attributes.position, n = g.attributes.normal;
  for (let k = 0; k < (g.index ? g.index.count : p.count); ++k) {
    const i = g.index ? g.index.getX(k) : k;
    lines.push(`c ${p.getX(i)} ${p.getY(i)} ${p.getZ(i)}` + (n ? ` ${n.getX(i)} ${n.getY(i)} ${n.getZ(i)}` : ''));
  }
});
console.log(lines.join('\n'));
)JS";

bool HaveThree() {
  return Have("node") &&
         std::ifstream(NodePrefix() + "/node_modules/three/examples/jsm/loaders/GLTFLoader.js");
}

using Vec3 = std::array<double, 3>;

// A mesh as three.js hands it to a renderer: its faces over positions
// welded where the file gives the same coordinates, and the normals of
// each position's corners (equal ones counted once).
struct CReadMesh {
  std::vector<Vec3> vPositions;
  std::vector<std::array<int, 3>> vFaces;
  std::vector<std::vector<Vec3>> vNormals;  // per position
  int iCorners = 0, iNormals = 0;           // corners read, and those with a normal
  Vec3 lo{}, hi{};
};

CReadMesh ReadWithThree(const CTempDir& dir, const std::string& file) {
  const std::string script = dir.File("corners.mjs");
  std::ofstream(script) << kThreeCorners;
  std::istringstream lines(Shell("node '" + script + "' '" + NodePrefix() + "' '" + file + "'"));
  CReadMesh m;
  std::map<std::string, int> index;
  std::vector<int> face;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string tag, x, y, z;
    if (!(in >> tag >> x >> y >> z) || tag != "c") continue;
    const auto at = index.emplace(x + " " + y + " " + z, int(m.vPositions.size()));
    const Vec3 p = {std::atof(x.c_str()), std::atof(y.c_str()), std::atof(z.c_str())};
    if (at.second) {
      m.vPositions.push_back(p);
      m.vNormals.emplace_back();
      for (int k = 0; k < 3; ++k) {
        m.lo[k] = m.vPositions.size() == 1 ? p[k] : std::min(m.lo[k], p[k]);
        m.hi[k] = m.vPositions.size() == 1 ? p[k] : std::max(m.hi[k], p[k]);
      }
    }
    const int v = at.first->second;
    Vec3 n;
    if (in >> n[0] >> n[1] >> n[2]) {
      ++m.iNormals;
      bool known = false;
      for (const Vec3& o : m.vNormals[v])
        known = known || std::hypot(o[0] - n[0], o[1] - n[1], o[2] - n[2]) < 1e-5;
      if (!known) m.vNormals[v].push_back(n);
    }
    ++m.iCorners;
    face.push_back(v);
    if (face.size() == 3) {
      m.vFaces.push_back({face[0], face[1], face[2]});
      face.clear();
    }
  }
  return m;
}

// Edges that only one face has and that do not lie on the border of the
// rectangle, whose plane is spanned by the axes a and b.
int InnerBoundaryEdges(const CReadMesh& m, int a, int b) {
  std::map<std::pair<int, int>, int> uses;
  for (const auto& f : m.vFaces)
    for (int k = 0; k < 3; ++k) ++uses[std::minmax(f[k], f[(k + 1) % 3])];
  auto onBorder = [&](int v, int axis) {
    const double p = m.vPositions[v][axis], tol = 1e-6 * (m.hi[axis] - m.lo[axis]);
    return std::fabs(p - m.lo[axis]) < tol || std::fabs(p - m.hi[axis]) < tol;
  };
  int inner = 0;
  for (const auto& [edge, count] : uses) {
    const bool border = (onBorder(edge.first, a) && onBorder(edge.second, a)) ||
                        (onBorder(edge.first, b) && onBorder(edge.second, b));
    if (count == 1 && !border) ++inner;
  }
  return inner;
}

std::string Num(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

// A dome over 0 ... 100 pinned at 20 in its middle and 0 near the corners,
// creased by an [n] curve from (x0, y0) to (x1, y1) through the middle: a
// ridge, curved on both sides (a crease across the whole width would leave
// two planes).
std::vector<std::string> RidgeScene(const std::string& x0 = "20", const std::string& y0 = "50",
                                    const std::string& x1 = "80", const std::string& y1 = "50") {
  return {"--seed",  "1",  "--level", "4", "--pin", "2",  "2",          "0",
          "--pin",   "98", "2",       "0", "--pin", "2",  "98",         "0",
          "--pin",   "98", "98",      "0", "--pin", "50", "50",         "20",
          "--curve", "n",  x0,        y0,  x1,      y1,   "--converge", "3000"};
}

// The same dome cut round its middle by a closed [p] curve.
std::vector<std::string> CutScene() {
  return {"--seed", "1",     "--level",    "4",     "--pin",
          "2",      "2",     "0",          "--pin", "98",
          "2",      "0",     "--pin",      "2",     "98",
          "0",      "--pin", "98",         "98",    "0",
          "--pin",  "50",    "50",         "20",    "--closed-curve",
          "p",      "70",    "50",         "64",    "64",
          "50",     "70",    "36",         "64",    "30",
          "50",     "36",    "36",         "50",    "30",
          "64",     "36",    "--converge", "3000"};
}

// Off the crease a position has one normal for all its corners (smooth
// shading); on it one for each side, leaning away from the ridge. The
// crease runs along grid sides (a horizontal curve) or along the diagonals
// of finest cells, through their centres (a diagonal one).
TEST(ExportsTest, ThreeJsReadsNormalsSmoothOverTheSurfaceAndSplitAlongACrease) {
  if (!HaveThree()) GTEST_SKIP() << "three.js is not installed: the renderer check is skipped";
  CTempDir dir;
  struct Case {
    double x0, y0, x1, y1;
  } cases[] = {{20, 50, 80, 50}, {20, 20, 80, 80}};
  for (const Case& c : cases) {
    std::vector<std::string> args = RidgeScene(Num(c.x0), Num(c.y0), Num(c.x1), Num(c.y1));
    args.insert(args.end(), {"--obj", dir.File("ridge.obj"), "--glb", dir.File("ridge.glb")});
    const CBatchRun r = Batch(args);
    ASSERT_EQ(r.rc, 0) << r.err;
    // The crease's direction and its normal in the world plane.
    const double len = std::hypot(c.x1 - c.x0, c.y1 - c.y0);
    const double ux = (c.x1 - c.x0) / len, uy = (c.y1 - c.y0) / len;
    for (const char* file : {"ridge.obj", "ridge.glb"}) {
      const std::string what = std::string(file) + " along (" + Num(c.x0) + ", " + Num(c.y0) +
                               ") - (" + Num(c.x1) + ", " + Num(c.y1) + ")";
      const CReadMesh m = ReadWithThree(dir, dir.File(file));
      ASSERT_GT(m.iCorners, 0) << what;
      EXPECT_EQ(m.iNormals, m.iCorners) << what << ": a corner without a normal";
      int ridge = 0;
      for (size_t v = 0; v < m.vPositions.size(); ++v) {
        // Y up: the world point (x, y) is (x, h, -y).
        const double x = m.vPositions[v][0] - c.x0, y = -m.vPositions[v][2] - c.y0;
        const double along = (x * ux + y * uy) / len, across = x * -uy + y * ux;
        for (const Vec3& n : m.vNormals[v]) {
          EXPECT_NEAR(std::hypot(n[0], n[1], n[2]), 1, 1e-6) << what;
          EXPECT_GT(n[1], 0) << what << ": a normal facing down";
        }
        if (std::fabs(across) > 1e-4 || along < 0 || along > 1) {
          EXPECT_EQ(m.vNormals[v].size(), 1u) << what << " at " << x << " " << y;
        } else if (along > 0.1 && along < 0.9) {
          ++ridge;
          double most = 0, least = 0;
          for (const Vec3& n : m.vNormals[v]) {
            const double lean = n[0] * -uy + -n[2] * ux;
            most = std::max(most, lean);
            least = std::min(least, lean);
          }
          EXPECT_GT(most, 0.05) << what << " at " << x << " " << y;
          EXPECT_LT(least, -0.05) << what << " at " << x << " " << y;
        }
      }
      EXPECT_GT(ridge, 10) << what;
    }
  }
}

// The normals of the OBJ and glb face up. A rectangle given from its far
// corner (mirrored) is refused at load, each extent x1 - x0 and y1 - y0
// being at least 1e-6, so no export meets one.
TEST(ExportsTest, NormalsFaceUpAndAMirroredRectangleIsRefused) {
  if (!HaveThree()) GTEST_SKIP() << "three.js is not installed: the renderer check is skipped";
  CTempDir dir;
  const std::string plain = dir.File("plain.grid"), mirrored = dir.File("mirrored.grid");
  ASSERT_EQ(Batch({"--seed", "1", "--level", "3", "--save", plain}).rc, 0);
  std::string text = ReadFile(plain);
  std::ofstream(mirrored) << "100 0 0 100" << text.substr(text.find('\n'));
  const CBatchRun refused = Batch({"--load", mirrored});
  EXPECT_EQ(refused.rc, 2);
  EXPECT_NE(refused.err.find("the rectangle 100 0 0 100 is inverted or empty"), std::string::npos)
      << refused.err;
  const CBatchRun r = Batch({"--load",     plain,
                             "--pin",      "50",
                             "50",         "10",
                             "--pin",      "2",
                             "2",          "0",
                             "--pin",      "98",
                             "98",         "0",
                             "--converge", "3000",
                             "--obj",      dir.File("m.obj"),
                             "--glb",      dir.File("m.glb")});
  ASSERT_EQ(r.rc, 0) << r.err;
  for (const char* file : {"m.obj", "m.glb"}) {
    const CReadMesh m = ReadWithThree(dir, dir.File(file));
    ASSERT_GT(m.iNormals, 0) << file;
    int down = 0;
    for (const auto& normals : m.vNormals)
      for (const Vec3& n : normals) down += n[1] <= 0;
    EXPECT_EQ(down, 0) << file;
  }
}

// Along a closed [p] curve the surface is cut: left open, the gap is a slit
// in the VRML, OBJ and glb alike; with --close-gaps walls close it, so that
// the only edges with one face are those round the rectangle, and the walls
// shade apart from the surface.
TEST(ExportsTest, CloseGapsLeavesNoHoleAlongAClosedPCurve) {
  if (!HaveThree()) GTEST_SKIP() << "three.js is not installed: the renderer check is skipped";
  CTempDir dir;
  for (bool close : {false, true}) {
    std::vector<std::string> args = CutScene();
    args.insert(args.end(), {"--vrml", dir.File("cut.wrl"), "--obj", dir.File("cut.obj"), "--glb",
                             dir.File("cut.glb")});
    if (close) args.push_back("--close-gaps");
    const CBatchRun r = Batch(args);
    ASSERT_EQ(r.rc, 0) << r.err;
    for (const char* file : {"cut.wrl", "cut.obj", "cut.glb"}) {
      const CReadMesh m = ReadWithThree(dir, dir.File(file));
      ASSERT_GT(m.iCorners, 0) << file;
      const bool yUp = file != std::string("cut.wrl");
      const int inner = InnerBoundaryEdges(m, 0, yUp ? 2 : 1);
      if (close)
        EXPECT_EQ(inner, 0) << file;
      else
        EXPECT_GT(inner, 20) << file;
      if (!yUp) continue;
      size_t split = 0;
      for (const auto& normals : m.vNormals) split += normals.size() > 1;
      EXPECT_EQ(split > 0, close) << file << ": the walls' edges on the surface are creases";
    }
  }
}

// assimp reads the OBJ Y up and flat: x and z span the rectangle (z = -y),
// y the heights (the dome's top at 20); --width-mm makes the OBJ that many
// millimetres wide and the glb that many thousandths of a metre, the
// heights in proportion.
TEST(ExportsTest, AssimpFindsTheModelsYUpAtTheSizeOfWidthMm) {
  if (!Have("assimp"))
    GTEST_SKIP() << "assimp (assimp-utils) is not installed: the reader check is skipped";
  CTempDir dir;
  struct Case {
    const char* option;
    const char* width;
    double scale;  // of one world unit
  } cases[] = {
      {"--obj", nullptr, 1},
      {"--glb", nullptr, 1},
      {"--obj", "120", 1.2},
      {"--glb", "120", 0.0012},
  };
  for (const Case& c : cases) {
    const std::string file = dir.File(c.option == std::string("--obj") ? "m.obj" : "m.glb");
    std::vector<std::string> args = RidgeScene();
    args.insert(args.end(), {c.option, file});
    if (c.width) args.insert(args.end(), {"--width-mm", c.width});
    const CBatchRun r = Batch(args);
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string report = Shell("assimp info '" + file + "'");
    const std::string what = std::string(c.option) + " " + (c.width ? c.width : "");
    std::smatch lo, hi;
    const std::regex point(R"(\(([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+)\))");
    const std::string minLine = report.substr(report.find("Minimum point"));
    const std::string maxLine = report.substr(report.find("Maximum point"));
    ASSERT_TRUE(std::regex_search(minLine, lo, point)) << report;
    ASSERT_TRUE(std::regex_search(maxLine, hi, point)) << report;
    const double tol = 1e-4 * c.scale;
    EXPECT_NEAR(std::stod(lo[1]), 0, tol) << what;
    EXPECT_NEAR(std::stod(hi[1]), 100 * c.scale, tol) << what;
    EXPECT_NEAR(std::stod(lo[3]), -100 * c.scale, tol) << what;
    EXPECT_NEAR(std::stod(hi[3]), 0, tol) << what;
    EXPECT_NEAR(std::stod(hi[2]), 20 * c.scale, 1e-3 * c.scale) << what;
    EXPECT_GT(std::stod(lo[2]), -2 * c.scale) << what << ": the surface lies flat";
  }
}

// The OBJ's vertex count on the console is what a reader finds: no vertex
// is left that no face uses, though the [p] cut's finest cells lie wholly
// in the gap.
TEST(ExportsTest, ObjHoldsNoVertexThatNoFaceUses) {
  if (!Have("assimp"))
    GTEST_SKIP() << "assimp (assimp-utils) is not installed: the reader check is skipped";
  CTempDir dir;
  std::vector<std::string> args = CutScene();
  args.insert(args.end(), {"--obj", dir.File("cut.obj")});
  const CBatchRun r = Batch(args);
  ASSERT_EQ(r.rc, 0) << r.err;
  // assimp builds its mesh from the faces: its positions are the used ones.
  Shell("cd '" + dir.Path().string() + "' && assimp export cut.obj again.obj");
  std::ifstream again(dir.File("again.obj"));
  int positions = 0;
  for (std::string line; std::getline(again, line);) positions += line.rfind("v ", 0) == 0;
  EXPECT_EQ(positions, Field(r.console, "ExportOBJ\t\t")) << r.console;
  EXPECT_GT(positions, 0);
}

// In the window the OBJ, glb and VRML exports ask whether to close the
// depth gaps, only when the surface has some; "yes" writes the walls too.
TEST(ExportsTest, MenuExportsAskToCloseTheGapsOfASurfaceThatHasSome) {
  CTempDir dir;
  const std::string cut = dir.File("cut.grid"), plain = dir.File("plain.grid");
  std::vector<std::string> args = CutScene();
  args.insert(args.end(), {"--save", cut});
  ASSERT_EQ(Batch(args).rc, 0);
  ASSERT_EQ(Batch({"--seed", "1", "--level", "3", "--save", plain}).rc, 0);
  CGlobalsGuard guard;
  CConsoleCapture console;
  CRecordingHost host;
  CGrid grid;
  grid.SetHost(&host);
  grid.Reset();
  const std::string question =
      "Ask The surface has depth gaps. Close them with walls in the export ?";
  // The triangles each export writes, with the answer given.
  auto triangles = [&](const char* format, int answer) {
    host.m_qAnswers = {answer};
    host.m_qFiles = {dir.File(std::string("out.") + format)};
    console.Clear();
    if (format == std::string("obj")) ExportOBJCommand(grid, nullptr);
    if (format == std::string("glb")) ExportGLBCommand(grid);
    if (format == std::string("wrl")) {
      grid.SaveVRMLCommand("");
      // Each face line of coordIndex and texCoordIndex ends in "-1,".
      const std::string text = ReadFile(dir.File("out.wrl"));
      double faces = 0;
      for (size_t at = text.find("-1,"); at != std::string::npos; at = text.find("-1,", at + 1))
        faces += 0.5;
      return faces;
    }
    return Field(console.Text(), "vertices, ");
  };
  ASSERT_TRUE(grid.Load(cut.c_str()));
  for (const char* format : {"obj", "glb", "wrl"}) {
    const int asked = host.CountCalls(question);
    const double open = triangles(format, 0), closed = triangles(format, 1);
    EXPECT_EQ(host.CountCalls(question), asked + 2) << format;
    EXPECT_GT(closed, open) << format;
  }
  ASSERT_TRUE(grid.Load(plain.c_str()));
  const int asked = host.CountCalls(question);
  for (const char* format : {"obj", "glb", "wrl"}) EXPECT_GT(triangles(format, 1), 0) << format;
  EXPECT_EQ(host.CountCalls(question), asked) << "a surface without gaps";
  grid.SetHost(nullptr);
}

TEST(ExportsTest, BadExportOptionsAreRefusedWithStatusTwo) {
  CTempDir dir;
  const std::string f = dir.File("x");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--width-mm", "50"}, "--width-mm needs --stl, --3mf, --obj or --glb"},
      {{"--depth-mm", "5", "--obj", f}, "--depth-mm needs --stl"},
      {{"--glb", f, "--width-mm", "-3"}, "bad value for --width-mm: the width"},
      {{"--close-gaps", "--stl", f}, "--close-gaps needs --vrml, --obj or --glb"},
      {{"--stl", f, "--width-mm", "0"}, "bad value for --stl: the width"},
      {{"--stl", f, "--depth-mm", "-1"}, "bad value for --stl: the relief depth"},
      {{"--stl", f, "--base-mm", "nan"}, "bad value for --stl: the base"},
      {{"--png16", f, "0", "5"}, "bad value for --png16: 0"},
      {{"--png16", f, "16384", "1025"}, "samples exceed"},
      {{"--texture", "--vrml", f}, "--texture needs --vrml and --image"},
      {{"--level", "1", "--stl", dir.File("no/dir/x.stl")},
       "cannot write " + dir.File("no/dir/x.stl")},
      {{"--level", "1", "--obj", dir.File("x.mtl")}, "would have the OBJ file's name"},
  };
  for (const Case& c : cases) {
    const CBatchRun r = Batch(c.args);
    EXPECT_EQ(r.rc, 2) << c.args[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
