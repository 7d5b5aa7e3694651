// MP4 video writer; see Mp4Video.h. The muxer writes into a seekable
// buffer in memory (it goes back to fill in sizes once the frames are
// known), which the safe save writes out at the end.
#include "io/Mp4Video.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "io/AtomicFile.h"

namespace {

// Encodes RGB pictures as H.264 and muxes them into an MP4 held in memory. Open builds the whole
// chain of colour conversion, encoder, muxer and sink; AddFrame pushes one picture through it;
// Close drains the encoder, finishes the container and only then writes the file. The calls must
// come in that order, and all three share one CState, which owns the library objects and the
// bytes. Failures come back as false with the reason in the caller's string.
std::string AvError(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(err, buf, sizeof buf);
  return buf;
}

// A growable byte buffer that the muxer writes and seeks in.
struct CMemorySink {
  std::vector<uint8_t> vBytes;
  // May lie past the end after a seek; the next write then grows the buffer, and the gap is filled
  // with zeros.
  int64_t iPos = 0;

  static int Write(void* opaque, uint8_t* buf, int size) {
    auto* s = static_cast<CMemorySink*>(opaque);
    // Writing 10 bytes at position 40 of a 100-byte buffer replaces bytes 40 ... 49 and leaves the
    // size at 100; only a write that passes the end grows it.
    const size_t end = static_cast<size_t>(s->iPos) + static_cast<size_t>(size);
    if (end > s->vBytes.size()) s->vBytes.resize(end);
    std::memcpy(s->vBytes.data() + s->iPos, buf, static_cast<size_t>(size));
    s->iPos = static_cast<int64_t>(end);
    return size;
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* s = static_cast<CMemorySink*>(opaque);
    const int64_t size = static_cast<int64_t>(s->vBytes.size());
    // With this flag the library asks for the size only, so the position must not move.
    if (whence & AVSEEK_SIZE) return size;
    int64_t to = offset;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET:
        break;
      case SEEK_CUR:
        to = s->iPos + offset;
        break;
      case SEEK_END:
        to = size + offset;
        break;
      default:
        return AVERROR(EINVAL);
    }
    if (to < 0) return AVERROR(EINVAL);
    s->iPos = to;
    return to;
  }
};

}  // namespace

// Holds everything one video needs. The I/O context keeps a pointer to Sink, so the object must
// stay at its address; it lives on the heap and only the pointer to it is moved.
struct CMp4Video::CState {
  int iWidth = 0, iHeight = 0;
  int iFrames = 0;
  bool bOpen = false;
  CMemorySink Sink;
  AVFormatContext* pFormat = nullptr;
  AVIOContext* pIO = nullptr;
  AVCodecContext* pCodec = nullptr;
  AVStream* pStream = nullptr;
  AVFrame* pFrame = nullptr;
  AVPacket* pPacket = nullptr;
  SwsContext* pScale = nullptr;

  // Also runs on a half-built state when Open returns early, hence the null members it must
  // accept. The I/O buffer is freed through the context, because the library may have replaced the
  // one Open allocated.
  ~CState() {
    sws_freeContext(pScale);
    av_packet_free(&pPacket);
    av_frame_free(&pFrame);
    avcodec_free_context(&pCodec);
    if (pFormat) avformat_free_context(pFormat);
    if (pIO) {
      av_freep(&pIO->buffer);
      avio_context_free(&pIO);
    }
  }

  // Sends `frame` (null: the end) to the encoder and muxes every packet it
  // gives back.
  bool Encode(AVFrame* frame, std::string& why) {
    int err = avcodec_send_frame(pCodec, frame);
    if (err < 0) {
      why = "the encoder refused a picture (" + AvError(err) + ")";
      return false;
    }
    for (;;) {
      err = avcodec_receive_packet(pCodec, pPacket);
      // EAGAIN means the encoder wants more pictures before it gives a packet, EOF that it is
      // drained; both end the loop normally.
      if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
      if (err < 0) {
        why = "the encoder failed (" + AvError(err) + ")";
        return false;
      }
      // The encoder counts in frames, but the muxer may have chosen a finer unit when the header
      // was written. At 25 frames a second and a stream unit of 1/12800, time 3 becomes 1536.
      av_packet_rescale_ts(pPacket, pCodec->time_base, pStream->time_base);
      pPacket->stream_index = pStream->index;
      err = av_interleaved_write_frame(pFormat, pPacket);
      if (err < 0) {
        why = "the video could not be written (" + AvError(err) + ")";
        return false;
      }
    }
  }
};

// Defined here because CState is complete only in this file, and destroying the owned state needs
// the full type.
CMp4Video::CMp4Video() = default;
CMp4Video::~CMp4Video() = default;

// The size after rounding down to even sides, so it can be one less than the size given to Open; 0
// without a state.
int CMp4Video::VideoWidth() const { return m_pState ? m_pState->iWidth : 0; }
int CMp4Video::VideoHeight() const { return m_pState ? m_pState->iHeight : 0; }
int CMp4Video::FrameCount() const { return m_pState ? m_pState->iFrames : 0; }

bool CMp4Video::Open(int w, int h, std::string& why) {
  // An earlier video is dropped even if this call then fails.
  m_pState.reset();
  av_log_set_level(AV_LOG_ERROR);  // the encoder's own chatter stays off the console
  if (w < 2 || h < 2 || w > MP4_MAX_SIDE || h > MP4_MAX_SIDE) {
    why = "a picture of " + std::to_string(w) + " x " + std::to_string(h) +
          " pixels (each side 2 ... " + std::to_string(MP4_MAX_SIDE) + ")";
    return false;
  }
  auto s = std::make_unique<CState>();
  // The 4:2:0 format stores colour at half size each way and needs even sides: 641 x 481 becomes
  // 640 x 480, losing the last column and row.
  s->iWidth = w & ~1;
  s->iHeight = h & ~1;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (!codec) {
    why = "this system has no H.264 encoder";
    return false;
  }
  int err = avformat_alloc_output_context2(&s->pFormat, nullptr, "mp4", nullptr);
  if (err < 0 || !s->pFormat) {
    why = "the MP4 writer is missing (" + AvError(err) + ")";
    return false;
  }
  constexpr int kBuffer = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
  s->pIO = avio_alloc_context(buffer, kBuffer, 1, &s->Sink, nullptr, &CMemorySink::Write,
                              &CMemorySink::Seek);
  if (!s->pIO) {
    // Without a context nothing else owns the buffer, so it is freed by hand.
    av_free(buffer);
    why = "out of memory";
    return false;
  }
  s->pFormat->pb = s->pIO;
  s->pFormat->flags |= AVFMT_FLAG_CUSTOM_IO;

  s->pStream = avformat_new_stream(s->pFormat, nullptr);
  s->pCodec = avcodec_alloc_context3(codec);
  s->pFrame = av_frame_alloc();
  s->pPacket = av_packet_alloc();
  if (!s->pStream || !s->pCodec || !s->pFrame || !s->pPacket) {
    why = "out of memory";
    return false;
  }
  AVCodecContext* c = s->pCodec;
  c->width = s->iWidth;
  c->height = s->iHeight;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick per frame, so a frame's index serves as its timestamp.
  c->time_base = AVRational{1, MP4_FRAME_RATE};
  c->framerate = AVRational{MP4_FRAME_RATE, 1};
  c->gop_size = MP4_FRAME_RATE;
  c->thread_count = 1;  // the same bytes on every machine
  // MP4 keeps the codec's parameters in its header, not in the stream, and the encoder must know
  // this before it is opened.
  if (s->pFormat->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", "medium", 0);
  av_dict_set(&options, "crf", "20", 0);
  err = avcodec_open2(c, codec, &options);
  // Options the encoder did not recognise are left in the dictionary and dropped here without an
  // error.
  av_dict_free(&options);
  if (err < 0) {
    why = "the H.264 encoder could not be opened (" + AvError(err) + ")";
    return false;
  }
  // Copied after the encoder is opened, since opening fills in the header data.
  avcodec_parameters_from_context(s->pStream->codecpar, c);
  s->pStream->time_base = c->time_base;
  s->pStream->avg_frame_rate = c->framerate;

  s->pFrame->format = c->pix_fmt;
  s->pFrame->width = c->width;
  s->pFrame->height = c->height;
  if ((err = av_frame_get_buffer(s->pFrame, 0)) < 0) {
    why = "out of memory (" + AvError(err) + ")";
    return false;
  }
  s->pScale = sws_getContext(c->width, c->height, AV_PIX_FMT_RGB24, c->width, c->height,
                             AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!s->pScale) {
    why = "the colour conversion could not be set up";
    return false;
  }
  if ((err = avformat_write_header(s->pFormat, nullptr)) < 0) {
    why = "the MP4 header could not be written (" + AvError(err) + ")";
    return false;
  }
  s->bOpen = true;
  // Stored last, so an earlier return destroys the partial state and leaves the video closed.
  m_pState = std::move(s);
  return true;
}

bool CMp4Video::AddFrame(const unsigned char* rgb, int stride, std::string& why) {
  CState* s = m_pState.get();
  if (!s || !s->bOpen) {
    why = "the video is not open";
    return false;
  }
  // The encoder may still hold the previous picture's buffer; this gives the frame its own one
  // before it is overwritten.
  int err = av_frame_make_writable(s->pFrame);
  if (err < 0) {
    why = "out of memory (" + AvError(err) + ")";
    return false;
  }
  const uint8_t* planes[1] = {rgb};
  const int strides[1] = {stride};
  sws_scale(s->pScale, planes, strides, 0, s->iHeight, s->pFrame->data, s->pFrame->linesize);
  s->pFrame->pts = s->iFrames;
  if (!s->Encode(s->pFrame, why)) return false;
  // Counted only after success, so the timestamps run without a gap.
  ++s->iFrames;
  return true;
}

bool CMp4Video::Close(const std::string& file, bool force, std::string& why) {
  CState* s = m_pState.get();
  if (!s || !s->bOpen) {
    why = "the video is not open";
    return false;
  }
  // Cleared first, so a video can be closed once only, whatever the outcome; its size and frame
  // count remain readable.
  s->bOpen = false;
  if (s->iFrames == 0) {
    why = "the animation has no frame";
    return false;
  }
  // Fetches the pictures the encoder has held back; they must be muxed before the trailer is
  // written.
  if (!s->Encode(nullptr, why)) return false;
  int err = av_write_trailer(s->pFormat);
  if (err < 0) {
    why = "the MP4 index could not be written (" + AvError(err) + ")";
    return false;
  }
  // Bytes still in the I/O buffer must reach the sink before its contents are saved.
  avio_flush(s->pIO);
  CAtomicFile out(file, force);
  out.Write(s->Sink.vBytes.data(), s->Sink.vBytes.size());
  return out.Commit(why);
}
