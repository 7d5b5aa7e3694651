// Members of CGridView that export the recorded animation as a video
// (ExportAnimationMP4), and the menu command around it; see VideoExport.h.
#include "views/VideoExport.h"

#include <iostream>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/RunControl.h"
#include "io/GridFile.h"
#include "io/Mp4Video.h"
#include "views/FrameCapture.h"
#include "views/GridView.h"

// Replays the recorded frames, drawing each one in this view and reading it back for the encoder.
// The callback returns false to stop the replay once a step has failed.
bool CGridView::ExportAnimationMP4(const std::string& file, bool force, std::string& why) {
  if (m_lstFrames.empty()) {
    why = "the animation has no frame";
    return false;
  }
  const int total = static_cast<int>(m_lstFrames.size());
  CMp4Video video;
  std::vector<unsigned char> rgb;
  bool opened = false;
  int w0 = 0, h0 = 0;
  const bool complete = ForEachRecordedFrame([&](int k) {
    make_current();
    draw();
    int w = 0, h = 0;
    if (!ReadFrameBuffer(rgb, w, h)) {
      why = "the 3D view could not be read";
      return false;
    }
    if (!opened) {
      // The picture size is known only after the first read-back, so the encoder is opened here,
      // and later frames have to match that size.
      if (!video.Open(w, h, why)) return false;
      opened = true;
      w0 = w;
      h0 = h;
    } else if (w != w0 || h != h0) {
      why = "the 3D view changed its size during the export";
      return false;
    }
    // The buffer's rows come bottom-up: hand the encoder the top row first
    // by walking them backwards.
    const int stride = 3 * w;
    // With w = 4 and h = 3 the stride is 12: reading starts at byte 24, then steps back to 12 and
    // 0. The cast makes the offset a size_t product, so a large picture does not overflow int.
    if (!video.AddFrame(rgb.data() + static_cast<size_t>(h - 1) * stride, -stride, why))
      return false;
    // k counts from 0. The last report, with done equal to total, comes before Close, which can
    // still fail.
    Tell(m_reports.videoProgress, k + 1, total);
    return true;
  });
  // The file name reaches the encoder only in Close, so an export cut short never passes it on.
  if (!complete) return false;
  return video.Close(file, force, why);
}

void ExportAnimationMP4Command(CGrid& grid, CGridView& view) {
  CGridHost& host = grid.Host();
  if (!view.HasRecordedFrames()) {
    host.Message("There is no recorded animation to export: record one first.");
    return;
  }
  // From here on, a cancelled or failed export also reaches ResumeSolverIfPaused at the end; the
  // early return above comes before the pause.
  PauseSolver(grid);
  const std::string name = host.ChooseFile("please input MP4 file name", "*.mp4");
  // An empty name skips the export without a message.
  if (!name.empty()) {
    std::string why;
    if (view.ExportAnimationMP4(name, MayOverwrite(grid, name), why)) {
      std::cout << "ExportAnimationMP4\t\t" << view.m_lstFrames.size() << " frames written to "
                << name << std::endl;
      host.Message(("Exported to " + name + ".").c_str());
    } else {
      std::cout << "Error ExportAnimationMP4\t\t" << why << std::endl;
      host.Message(("The video " + name + " was not written: " + why + ".").c_str());
    }
  }
  ResumeSolverIfPaused(grid);
}
