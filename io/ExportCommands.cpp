// The export commands of the "Export" menu; see ExportCommands.h.
#include "io/ExportCommands.h"

#include <filesystem>
#include <iostream>
#include <string>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/LongTask.h"
#include "grid/RunControl.h"
#include "io/AtomicFile.h"
#include "io/Gltf.h"
#include "io/GridFile.h"
#include "io/HeightPng.h"
#include "io/ImageFile.h"
#include "io/JpegTexture.h"
#include "io/Obj.h"
#include "io/NormalMap.h"
#include "io/Stl.h"
#include "io/ThreeMF.h"
#include "io/SurfaceMesh.h"

namespace {

// Runs one export between a pause and a resume of the solver: the file
// chooser, then `write(name, force)`; tells the user when it is done.
template <class F>
void RunExport(CGrid& grid, const char* title, const char* pattern, F&& write) {
  // Some callers have already paused the solver and resume it again afterwards, so PauseSolver and
  // ResumeSolverIfPaused must both bear being called twice in a row.
  PauseSolver(grid);
  const std::string name = grid.Host().ChooseFile(title, pattern);
  bool written = false;
  if (!name.empty()) {
    // Asked before the task starts. A false answer does not end the export: write still runs, with
    // force false.
    const bool force = MayOverwrite(grid, name);
    // The task ends with this block, before the message below is shown. Only the last part of the
    // path appears: "out/a.stl" gives "Writing a.stl".
    CLongTask task(grid, ("Writing " + std::filesystem::path(name).filename().string()).c_str());
    written = write(name, force);
  }
  if (written) grid.Host().Message(("Exported to " + name + ".").c_str());
  ResumeSolverIfPaused(grid);
}

// The printed exports: the sizes dialog (the sizes last asked offered
// again, shared by the STL and the 3MF), then the file.
template <class F>
void RunPrintExport(CGrid& grid, const char* title, const char* pattern, F&& write) {
  PauseSolver(grid);
  static CStlSize s_Size;
  // The dialog edits a copy, so cancelling it or entering sizes that are refused leaves the
  // remembered ones as they were.
  CStlSize size = s_Size;
  int trueScale = size.bTrueScale ? 1 : 0;
  if (grid.Host().AskStlSizes(size.dWidthMM, size.dDepthMM, size.dBaseMM, trueScale)) {
    size.bTrueScale = trueScale != 0;
    std::string why;
    if (!CheckStlSize(size, why)) {
      grid.Host().Message(("The STL sizes cannot be printed: " + why + ".").c_str());
    } else {
      // Remembered before the file is chosen, so the sizes survive a cancelled file chooser or a
      // failed write.
      s_Size = size;
      RunExport(grid, title, pattern,
                [&](const std::string& name, bool force) { return write(name, size, force); });
    }
  }
  ResumeSolverIfPaused(grid);
}

}  // namespace

void ExportSTLCommand(CGrid& grid) {
  RunPrintExport(grid, "please input STL file name", "*.stl",
                 [&](const std::string& name, const CStlSize& size, bool force) {
                   return ExportSTL(grid, name.c_str(), size, force);
                 });
}

void Export3MFCommand(CGrid& grid) {
  RunPrintExport(grid, "please input 3MF file name", "*.3mf",
                 [&](const std::string& name, const CStlSize& size, bool force) {
                   return Export3MF(grid, name.c_str(), size, force);
                 });
}

// The question is put only for a surface with gaps; without them the answer is false and no dialog
// appears.
bool AskCloseGaps(CGrid& grid) {
  return SurfaceHasGaps(grid) &&
         grid.Host().Ask("The surface has depth gaps. Close them with walls in the export ?");
}

void ExportOBJCommand(CGrid& grid, const char* photoFile) {
  Global::CPhoto photo;
  // Without a photograph the writer gets a null pointer in place of the photo. The lambda refers
  // to these locals, which is sound because RunExport calls it before it returns.
  const bool textured = PhotoOfGrid(grid, photo);
  // Paused before the gap question, so that the solver does not alter the surface between that
  // test and the writing.
  PauseSolver(grid);
  CRenderOptions shape;
  shape.bCloseGaps = AskCloseGaps(grid);
  RunExport(grid, "please input OBJ file name", "*.obj", [&](const std::string& name, bool force) {
    return ExportOBJ(grid, name.c_str(), textured ? &photo : nullptr, force, nullptr, photoFile,
                     shape);
  });
  ResumeSolverIfPaused(grid);
}

void ExportGLBCommand(CGrid& grid) {
  Global::CPhoto photo;
  const bool textured = PhotoOfGrid(grid, photo);
  PauseSolver(grid);
  CRenderOptions shape;
  shape.bCloseGaps = AskCloseGaps(grid);
  RunExport(grid, "please input glTF file name", "*.glb", [&](const std::string& name, bool force) {
    return ExportGLB(grid, name.c_str(), textured ? &photo : nullptr, force, nullptr, shape);
  });
  ResumeSolverIfPaused(grid);
}

namespace {

// The raster of the sampled exports: the photograph's size, or the grid's
// points (N x N) without a photograph.
void SampledRaster(const CGrid& grid, int& w, int& h) {
  // Both sides must be positive, so the raster never mixes a photograph's side with a grid's. A
  // photograph of 800 x 600 gives 800 x 600; without one, a grid size of 101 gives 101 x 101.
  const bool photo = grid.m_iImageWidth > 0 && grid.m_iImageHeight > 0;
  w = photo ? grid.m_iImageWidth : grid.m_iGridSize;
  h = photo ? grid.m_iImageHeight : grid.m_iGridSize;
}

}  // namespace

void ExportHeightPNGCommand(CGrid& grid) {
  int w = 0, h = 0;
  SampledRaster(grid, w, h);
  RunExport(grid, "please input height map file name", "*.png",
            [&](const std::string& name, bool force) {
              return ExportHeightPNG(grid, name.c_str(), w, h, force);
            });
}

void ExportNormalMapCommand(CGrid& grid) {
  int w = 0, h = 0;
  SampledRaster(grid, w, h);
  RunExport(grid, "please input normal map file name", "*.png",
            [&](const std::string& name, bool force) {
              return ExportNormalMap(grid, name.c_str(), w, h, force);
            });
}

// Returns true only when the JPEG has been written; a null name, no photograph, a declined
// question and a failed write all give false.
bool OfferVrmlTexture(CGrid& grid, const char* wrlFile) {
  Global::CPhoto photo;
  if (!wrlFile || !PhotoOfGrid(grid, photo)) return false;
  const std::string jpg = VrmlTextureFile(wrlFile);
  if (!grid.Host().Ask(("Write the photograph as " + jpg + " for the VRML file ?").c_str()))
    return false;
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // existing and is asked about. If the status cannot be read, no question is put and the write
  // goes ahead.
  if (std::filesystem::exists(std::filesystem::symlink_status(jpg, ec)) &&
      !grid.Host().Ask(("The file " + jpg + " exists. Replace it ?").c_str()))
    return false;
  std::string why;
  // The second question comes only for a write-protected file; in other cases force is false.
  if (!WriteJpegTexture(photo, jpg, IsWriteProtected(jpg) && MayOverwrite(grid, jpg), why)) {
    std::cout << "Error OfferVrmlTexture\t\t" << why << std::endl;
    grid.Host().Message(("The texture " + jpg + " was not written: " + why).c_str());
    return false;
  }
  std::cout << "OfferVrmlTexture\t\t" << jpg << " written" << std::endl;
  return true;
}
